#include "core/text_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace zy {

QString FormatNumber(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value);
    const double target = QString::number(value, 'g', 15).toDouble();
    int precision = 1;
    while (precision < 15 && QString::number(value, 'g', precision).toDouble() != target)
        ++precision;
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15 || magnitude < 1e-4)
        return QString::number(target, 'E', precision - 1);
    const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    const int decimals = std::max(0, precision - 1 - exponent);
    QString s = QString::number(target, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString RemoveChars(QString text, const QString& chars)
{
    for (QChar c : chars)
        text.remove(c);
    return text;
}

double RoundHalfEven(double value, int places)
{
    // Large magnitudes are whole numbers already.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return value;
    const double scale = std::pow(10.0, places);
    // The tie is decided on the exact decimal expansion of the double, never on
    // value * scale, which can create or destroy a tie.
    char buf[1200];
    std::snprintf(buf, sizeof buf, "%.1074f", std::fabs(value));
    const char* dot = std::strchr(buf, '.');
    // Digits after the kept places decide: > half, = half, < half.
    const char* rest = dot + 1 + places;
    int cmp;  // -1 below half, 0 exactly half, 1 above
    if (*rest > '5')
        cmp = 1;
    else if (*rest < '5')
        cmp = -1;
    else {
        cmp = 0;
        for (const char* p = rest + 1; *p; ++p)
            if (*p != '0') { cmp = 1; break; }
    }
    // The truncated magnitude at `places` decimals, as a digit string.
    std::string kept(buf, static_cast<size_t>(rest - buf));
    double truncated = std::strtod(kept.c_str(), nullptr);
    const bool lastDigitOdd = ((rest[-1] == '.' ? dot[-1] : rest[-1]) - '0') % 2 == 1;
    bool up = cmp > 0 || (cmp == 0 && lastDigitOdd);
    double magnitude = up ? truncated + 1.0 / scale : truncated;
    // Snap to the nearest representable result at this scale.
    magnitude = std::round(magnitude * scale) / scale;
    return value < 0 ? -magnitude : magnitude;
}

}  // namespace zy
