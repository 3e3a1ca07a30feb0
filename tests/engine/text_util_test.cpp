#include "core/text_util.h"

#include <gtest/gtest.h>

using namespace zy;

namespace {

TEST(FormatNumber, GeneralNumberFormat)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {10, "10"},
        {1968.42, "1968.42"},
        {578.95, "578.95"},
        {-3.5, "-3.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {876.62, "876.62"},
        {(1000.0 + 50 + 10) * 8.27 / 10, "876.62"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {100000, "100000"},
        // Nines just below a power of ten keep their exponent; the largest double is no infinity.
        {999999999.999999, "999999999.999999"},
        {9999999999.99999, "9999999999.99999"},
        {99999999999999.9, "99999999999999.9"},
        {-999999999.999999, "-999999999.999999"},
        {9.99999999999999999, "10"},
        {999999999999999.9, "1000000000000000"},
        {1.7976931348623157e308, "1.79769313486232E+308"},
        {-4.9e-324, "-4.94065645841247E-324"},
        {0.000123456, "0.000123456"},
        {1234.5e-9, "1.2345E-06"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value).toStdString(), c.text) << c.value;
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbourOnTheExactValue)
{
    struct Case {
        double value;
        int places;
        double expected;
    };
    const Case cases[] = {
        {2.5, 0, 2},
        {3.5, 0, 4},
        {-2.5, 0, -2},
        {0.5, 0, 0},
        {1.5, 0, 2},
        {10000.4999, 0, 10000},
        {0.125, 2, 0.12},
        {0.375, 2, 0.38},
        {2.675, 2, 2.67},  // 2.675 is stored just below the tie
        {1.005, 2, 1.0},   // stored below 1.005
        {578.947368421, 2, 578.95},
        {1968.4215, 2, 1968.42},
        {49.995, 2, 49.99},
        {0, 2, 0},
        {-0.125, 2, -0.12},
        {1e16 + 2, 2, 1e16 + 2},
        // Large magnitudes: the result is the double nearest the rounded decimal.
        {376813748573709.6875, 1, 376813748573709.7},
        {930500382542161.875, 1, 930500382542161.9},
        {354517126120.263671875, 4, 354517126120.2637},
        {965929361363.4998779296875, 4, 965929361363.4999},
        // Between 1e15 and 2^52 a double still has a fraction.
        {1000000000000000.5, 0, 1e15},
        {1000000000000001.5, 0, 1000000000000002.0},
        {-1000000000000000.5, 0, -1e15},
        {4503599627370495.5, 0, 4503599627370496.0},
        {2251799813685247.75, 1, 2251799813685247.75},
        {4503599627370497.0, 0, 4503599627370497.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value, c.places), c.expected) << c.value << " at " << c.places;
}

TEST(CleanCode, RemovesStopsBlanksAndApostrophes)
{
    EXPECT_EQ(CleanCode(QStringLiteral("8471.30 10'00")), QStringLiteral("8471301000"));
    EXPECT_EQ(CleanCode(QStringLiteral("84-71")), QStringLiteral("84-71"));
}

}  // namespace
