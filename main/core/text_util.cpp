#include "core/text_util.h"

#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zy {

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

std::optional<double> FieldNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString FormatNumber(double value)
{
    if (value == 0 || !std::isfinite(value)) return value == 0 ? QStringLiteral("0") : QString::number(value);
    // The digits and the exponent at 15 significant digits, correctly rounded from the exact
    // binary value; trailing zeros dropped, that is the shortest form with the same value.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const char* p = buf + (value < 0 ? 1 : 0);
    QString digits;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += QLatin1Char(*p);
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);

    QString s = value < 0 ? QStringLiteral("-") : QString();
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15 || magnitude < 1e-4) {
        s += digits.left(1);
        if (digits.size() > 1) s += QLatin1Char('.') + digits.mid(1);
        s += QStringLiteral("E%1%2")
                 .arg(exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    } else if (exponent < 0) {
        s += QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        s += digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        s += digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    }
    return s;
}

QString Utf8Text(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

QString RemoveChars(QString text, const QString& chars)
{
    for (QChar c : chars) text.remove(c);
    return text;
}

double RoundHalfEven(double value, int places)
{
    // From 2^52 on every double is a whole number.
    if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0) return value;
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
    if (overHalf > 0 || (overHalf == 0 && (error > 0 || (error == 0 && lastDigitOdd)))) kept += 1;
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
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

}  // namespace zy
