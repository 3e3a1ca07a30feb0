#include "core/startup_limits.h"

#include <algorithm>

namespace zy {

WindowGeometry FitWindowGeometry(WindowGeometry g, QSize screenTwips)
{
    const int screenWidth = std::max(screenTwips.width(), kMinimumWindowWidthTwips);
    const int screenHeight = std::max(screenTwips.height(), kMinimumWindowHeightTwips);
    g.width = std::clamp(g.width, kMinimumWindowWidthTwips, screenWidth);
    g.height = std::clamp(g.height, kMinimumWindowHeightTwips, screenHeight);
    g.left = std::clamp(g.left, 0, screenWidth - kMinimumWindowWidthTwips);
    g.top = std::clamp(g.top, 0, screenHeight - kMinimumWindowHeightTwips);
    return g;
}

void FitFontSizes(DisplaySettings& settings)
{
    for (FontSetting* f : {&settings.text, &settings.table, &settings.list})
        if (f->size != 0) f->size = std::clamp(f->size, kMinimumFontSize, kMaximumFontSize);
}

}  // namespace zy
