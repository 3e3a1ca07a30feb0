#include "core/text_util.h"

#include <QStringDecoder>

#include <cmath>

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
    const double magnitude = std::fabs(value);
    // The tie is decided on the exact value, never on value * scale, which can create or
    // destroy a tie: split off the whole part (exact), scale the fraction, and keep the
    // product's rounding error, which fma gives exactly.
    const double whole = std::floor(magnitude);
    const double fraction = magnitude - whole;
    const double scaled = fraction * scale;
    const double error = std::fma(fraction, scale, -scaled);
    double kept = std::floor(scaled);
    // Exact whenever it is near 0; scaled + error - kept compared with one half.
    const double overHalf = scaled - kept - 0.5;
    const bool lastDigitOdd = std::fmod(places == 0 ? whole : kept, 2) == 1;
    if (overHalf > 0 || (overHalf == 0 && (error > 0 || (error == 0 && lastDigitOdd))))
        kept += 1;
    // One correctly rounded division while the units are exact integers.
    const double units = whole * scale + kept;
    const double result = units < 9007199254740992.0 ? units / scale : whole + kept / scale;
    return value < 0 ? -result : result;
}

QString DecodeLegacyText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder big5("Big5");
        text = big5.isValid() ? big5(bytes) : QString::fromLatin1(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}  // namespace zy
