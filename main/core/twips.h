#pragma once
// Sizes and positions are stored in twips (1440 per inch) and turned into pixels only at
// the widget boundary, with the screen's logical dpi (15 twips per pixel at 96 dpi).

#include <cmath>

namespace zy {

inline int TwipsToPixels(double twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }
inline int PixelsToTwips(double pixels, double dpi) { return static_cast<int>(std::lround(pixels * 1440.0 / dpi)); }

}  // namespace zy
