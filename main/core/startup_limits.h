#pragma once
// Limits start-up puts on what the settings file says, so that a hand-edited or damaged
// file still gives a window the user can see and text the user can read.

#include "core/records.h"

#include <QSize>

namespace zy {

// The smallest main window start-up opens, in twips (300 x 200 pixels at 96 dpi).
inline constexpr int kMinimumWindowWidthTwips = 4500;
inline constexpr int kMinimumWindowHeightTwips = 3000;

// The font sizes the settings dialog takes.
inline constexpr int kMinimumFontSize = 1;
inline constexpr int kMaximumFontSize = 999;

// The size of a first start (cut to the screen minus 100 twips when the screen is smaller).
inline constexpr int kDefaultWindowWidthTwips = 10000;
inline constexpr int kDefaultWindowHeightTwips = 7200;

// Width and height at least the minimum and at most the screen, the default size when none was
// read; the place so that the whole window starts on the screen. Values within the limits stay.
WindowGeometry FitWindowGeometry(WindowGeometry g, QSize screenTwips);

// Sizes beyond the dialog's range are brought to its nearest end; 0 (no size read) stays.
void FitFontSizes(DisplaySettings& settings);

}  // namespace zy
