#pragma once
// Exact decimal numbers for money and rates: nine decimal places in a 128-bit integer. Customs
// computes to the fen, rounding half up; binary floating point cannot hold a fen exactly, so a
// half fen could round either way.

#include <QString>

#include <compare>
#include <optional>
#include <stdexcept>

namespace zy {

// GCC and Clang have it on every platform we build for.
__extension__ typedef __int128 Int128;

// An overflow or a division by zero of Decimal arithmetic.
class DecimalError : public std::runtime_error {
public:
    enum class Kind { Overflow, DivisionByZero };
    DecimalError(Kind kind, const char* what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class Decimal {
public:
    static constexpr int kPlaces = 9;

    constexpr Decimal() = default;
    // Whole numbers.
    constexpr Decimal(int value)
        : units_(static_cast<Int128>(value) * kScale) {}  // NOLINT: implicit on purpose

    // A typed number: decimal digits with an optional sign, point and exponent, blanks around
    // ignored. nullopt when it is no number or too large; digits past the ninth decimal round half up.
    static std::optional<Decimal> parse(const QString& text);
    // A double by its shortest decimal form, the digits a person typed or a sheet cell holds;
    // nullopt when not finite or too large.
    static std::optional<Decimal> fromDouble(double value);
    // Magnitudes from here on are refused: a product of two of them still fits.
    static constexpr double kLargest = 1e18;

    double toDouble() const;
    // The shortest form: no trailing zeros, no grouping ("1000.49", "35500", "0").
    QString toString() const;
    // Rounded to `places` decimals, a half away from zero (四捨五入).
    Decimal rounded(int places) const;
    Decimal fen() const { return rounded(2); }

    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    Decimal operator-() const;
    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    // Products and quotients are rounded half up at the ninth decimal.
    friend Decimal operator*(Decimal a, Decimal b);
    friend Decimal operator/(Decimal a, Decimal b);
    Decimal& operator+=(Decimal b) { return *this = *this + b; }
    Decimal& operator-=(Decimal b) { return *this = *this - b; }
    friend bool operator==(Decimal a, Decimal b) { return a.units_ == b.units_; }
    friend std::strong_ordering operator<=>(Decimal a, Decimal b) { return a.units_ <=> b.units_; }

    // A percentage as a fraction: 13 -> 0.13.
    Decimal percent() const { return *this / Decimal(100); }

private:
    static constexpr Int128 kScale = 1000000000;
    static Decimal fromUnits(Int128 units);
    Int128 units_ = 0;
};

// The shortest decimal form of a double (what it was typed as).
QString ShortestText(double value);

}  // namespace zy
