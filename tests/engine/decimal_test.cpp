#include "core/decimal.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zy;

namespace {

Decimal D(const char* text)
{
    const std::optional<Decimal> d = Decimal::parse(QString::fromLatin1(text));
    EXPECT_TRUE(d) << text;
    return d.value_or(Decimal());
}

std::string S(Decimal d)
{
    return d.toString().toStdString();
}

TEST(Decimal, ParsesWhatIsTypedAndRefusesTheRest)
{
    const std::pair<const char*, const char*> good[] = {
        {"0", "0"},      {"  12.50 ", "12.5"},
        {"+3", "3"},     {"-0.5", "-0.5"},
        {".5", "0.5"},   {"5.", "5"},
        {"1e3", "1000"}, {"1.5E-2", "0.015"},
        {"007", "7"},    {"0.1234567895", "0.12345679"},  // the tenth place rounds the ninth
        {"1e-12", "0"},  {"999999999999999999", "999999999999999999"},
    };
    for (const auto& [text, shown] : good) EXPECT_EQ(S(D(text)), shown) << text;
    for (const char* bad :
         {"", " ", "abc", "1,000", "1.2.3", "e5", "1e", "--1", "0x10", "1e99", "inf", "nan"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad))) << bad;
}

TEST(Decimal, DoublesAreReadAsTheirShortestDecimal)
{
    EXPECT_EQ(S(*Decimal::fromDouble(1000.49)), "1000.49");
    EXPECT_EQ(S(*Decimal::fromDouble(0.1 + 0.2)), "0.3");  // 0.30000000000000004 past the ninth place
    EXPECT_EQ(S(*Decimal::fromDouble(8.27)), "8.27");
    EXPECT_FALSE(Decimal::fromDouble(1e300));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(D("1000.49").toDouble(), 1000.49);
    EXPECT_EQ(D("145.15").toDouble(), 145.15);
}

TEST(Decimal, HalvesOfAFenGoUpExactly)
{
    // In binary 145.145, 148.005 and 146.575 lie on either side of the half.
    const std::pair<const char*, const char*> cases[] = {
        {"145.145", "145.15"},   {"148.005", "148.01"},  {"146.575", "146.58"}, {"2.675", "2.68"},
        {"1000.494", "1000.49"}, {"1000.495", "1000.5"}, {"-0.005", "-0.01"},   {"0.004999999", "0"},
    };
    for (const auto& [value, fen] : cases) EXPECT_EQ(S(D(value).fen()), fen) << value;
    EXPECT_EQ(S(D("812542.5").rounded(0)), "812543");
    EXPECT_EQ(S((D("1116.5") * D("0.13")).fen()), "145.15");
}

TEST(Decimal, ArithmeticIsExactOrStops)
{
    EXPECT_EQ(S(D("0.1") + D("0.2")), "0.3");
    EXPECT_EQ(S(D("1060") * D("8.27")), "8766.2");
    EXPECT_EQ(S(D("10") / D("3")), "3.333333333");
    EXPECT_EQ(S(D("20") / D("3")), "6.666666667");  // the ninth place rounded half up
    EXPECT_EQ(S(D("63100") / D("0.44") * D("0.56")), "80309.090909091");
    EXPECT_LT(D("69.99"), D("70"));
    EXPECT_EQ(D("70.00"), Decimal(70));
    const Decimal big = D("1e17");
    try {
        (void)(big * big);
        ADD_FAILURE() << "no overflow";
    } catch (const DecimalError& e) {
        EXPECT_EQ(e.kind(), DecimalError::Kind::Overflow);
    }
    try {
        (void)(D("1") / Decimal());
        ADD_FAILURE() << "no division by zero";
    } catch (const DecimalError& e) {
        EXPECT_EQ(e.kind(), DecimalError::Kind::DivisionByZero);
    }
    EXPECT_THROW((void)(D("999999999999999999") + D("999999999999999999")), DecimalError);
}

}  // namespace
