#include "core/decimal.h"

#include <QLocale>

#include <cmath>

namespace zy {

namespace {

constexpr Int128 kScaleUnits = 1000000000;
// |units| above this is refused: 1e18 yuan at nine places.
constexpr Int128 kMaxUnits = static_cast<Int128>(1000000000000000000LL) * kScaleUnits;

Int128 Abs(Int128 v)
{
    return v < 0 ? -v : v;
}

// a / b rounded half away from zero; b > 0.
Int128 DivideRounded(Int128 a, Int128 b)
{
    const Int128 q = Abs(a) / b;
    const Int128 r = Abs(a) % b;
    const Int128 rounded = r * 2 >= b ? q + 1 : q;
    return a < 0 ? -rounded : rounded;
}

}  // namespace

QString ShortestText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

Decimal Decimal::fromUnits(Int128 units)
{
    if (Abs(units) > kMaxUnits) throw DecimalError(DecimalError::Kind::Overflow, "decimal overflow");
    Decimal d;
    d.units_ = units;
    return d;
}

std::optional<Decimal> Decimal::parse(const QString& text)
{
    // [blanks][sign]digits[.digits][(e|E)[sign]digits][blanks], by hand: this runs for every rate read.
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    QString digits;
    int point = -1;  // digits before the point
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        } else if (c == QLatin1Char('.') && point < 0) {
            point = int(digits.size());
        } else {
            break;
        }
    }
    if (digits.isEmpty()) return std::nullopt;
    if (point < 0) point = int(digits.size());
    int exponent = 0;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            expNegative = t[i++] == QLatin1Char('-');
        const int start = i;
        for (; i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9') && i - start < 4; ++i)
            exponent = exponent * 10 + (t[i].unicode() - '0');
        if (i == start) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    // Move the point by the exponent, then keep ten places to round the ninth.
    point += exponent;
    while (!digits.isEmpty() && digits.front() == QLatin1Char('0') && point > 0) {
        digits.remove(0, 1);
        --point;
    }
    if (point > 19) {
        for (const QChar c : digits)
            if (c != QLatin1Char('0')) return std::nullopt;
        return Decimal();
    }
    if (point < 0) {
        if (-point > kPlaces + 1) return Decimal();
        digits = QString(-point, QLatin1Char('0')) + digits;
        point = 0;
    }
    const int wanted = point + kPlaces + 1;
    if (digits.size() < wanted) digits += QString(wanted - digits.size(), QLatin1Char('0'));
    digits.truncate(wanted);
    Int128 units = 0;
    for (const QChar c : digits) units = units * 10 + (c.unicode() - '0');
    units = DivideRounded(units, 10);
    if (units > kMaxUnits) return std::nullopt;
    Decimal d;
    d.units_ = negative ? -units : units;
    return d;
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= kLargest) return std::nullopt;
    return parse(ShortestText(value));
}

double Decimal::toDouble() const
{
    // Below 2^53 both are exact doubles and one division rounds correctly.
    if (Abs(units_) < (static_cast<Int128>(1) << 53))
        return static_cast<double>(static_cast<long long>(units_)) / static_cast<double>(kScaleUnits);
    return toString().toDouble();
}

QString Decimal::toString() const
{
    Int128 a = Abs(units_);
    QString digits;
    do {
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(a % 10))));
        a /= 10;
    } while (a != 0);
    if (digits.size() <= kPlaces) digits.prepend(QString(kPlaces + 1 - digits.size(), QLatin1Char('0')));
    QString whole = digits.left(digits.size() - kPlaces);
    QString fraction = digits.right(kPlaces);
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    QString s = units_ < 0 ? QStringLiteral("-") : QString();
    s += whole;
    if (!fraction.isEmpty()) s += QLatin1Char('.') + fraction;
    return s;
}

Decimal Decimal::rounded(int places) const
{
    if (places >= kPlaces) return *this;
    Int128 step = 1;
    for (int i = places; i < kPlaces; ++i) step *= 10;
    return fromUnits(DivideRounded(units_, step) * step);
}

Decimal Decimal::operator-() const
{
    return fromUnits(-units_);
}

Decimal operator+(Decimal a, Decimal b)
{
    return Decimal::fromUnits(a.units_ + b.units_);
}

Decimal operator-(Decimal a, Decimal b)
{
    return Decimal::fromUnits(a.units_ - b.units_);
}

Decimal operator*(Decimal a, Decimal b)
{
    // (q·S + r)·b / S = q·b + r·b / S: no intermediate larger than the operands allow.
    const Int128 q = a.units_ / kScaleUnits;
    const Int128 r = a.units_ % kScaleUnits;
    Int128 whole = 0;
    if (__builtin_mul_overflow(q, b.units_, &whole))
        throw DecimalError(DecimalError::Kind::Overflow, "decimal overflow");
    if (Abs(whole) > kMaxUnits) throw DecimalError(DecimalError::Kind::Overflow, "decimal overflow");
    return Decimal::fromUnits(whole + DivideRounded(r * b.units_, kScaleUnits));
}

Decimal operator/(Decimal a, Decimal b)
{
    if (b.units_ == 0) throw DecimalError(DecimalError::Kind::DivisionByZero, "decimal division by zero");
    // a·S fits: |a| is at most kMaxUnits.
    const Int128 n = a.units_ * kScaleUnits;
    const Int128 d = b.units_;
    return Decimal::fromUnits(d < 0 ? DivideRounded(-n, -d) : DivideRounded(n, d));
}

}  // namespace zy
