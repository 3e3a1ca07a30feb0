#include "core/startup_limits.h"

#include <algorithm>

namespace zy {

WindowGeometry FitWindowGeometry(WindowGeometry g, QSize screenTwips)
{
    const int screenWidth = std::max(screenTwips.width(), kMinimumWindowWidthTwips);
    const int screenHeight = std::max(screenTwips.height(), kMinimumWindowHeightTwips);
    // No size at all (empty, not a number, 0 or less): the size a first start has.
    auto orDefault = [](int value, int fallback, int screen) {
        return value > 0 ? value : (screen < fallback ? screen - 100 : fallback);
    };
    g.width = std::clamp(orDefault(g.width, kDefaultWindowWidthTwips, screenWidth), kMinimumWindowWidthTwips,
                         screenWidth);
    g.height = std::clamp(orDefault(g.height, kDefaultWindowHeightTwips, screenHeight),
                          kMinimumWindowHeightTwips, screenHeight);
    // The whole window on the screen, so that its title bar and MENU can be reached.
    g.left = std::clamp(g.left, 0, screenWidth - g.width);
    g.top = std::clamp(g.top, 0, screenHeight - g.height);
    return g;
}

void FitFontSizes(DisplaySettings& settings)
{
    for (FontSetting* f : {&settings.text, &settings.table, &settings.list})
        if (f->size != 0) f->size = std::clamp(f->size, kMinimumFontSize, kMaximumFontSize);
}

}  // namespace zy
