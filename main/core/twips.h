#pragma once
// Sizes and positions are stored in twips (1440 per inch) and turned into pixels only at
// the widget boundary, with the screen's logical dpi (15 twips per pixel at 96 dpi).

#include <cmath>

namespace zy {

inline int TwipsToPixels(double twips, double dpi)
{
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}
inline int PixelsToTwips(double pixels, double dpi)
{
    return static_cast<int>(std::lround(pixels * 1440.0 / dpi));
}

// The twips to remember for a place or size now `pixels` wide: the stored twips while they
// still give the same pixels (10000 twips shown as 667 pixels stay 10000, not 10005).
inline int KeepTwips(int storedTwips, int pixels, double dpi)
{
    return TwipsToPixels(storedTwips, dpi) == pixels ? storedTwips : PixelsToTwips(pixels, dpi);
}

}  // namespace zy
