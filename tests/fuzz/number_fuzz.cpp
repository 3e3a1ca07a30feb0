// The general number format and half-even rounding against exact references: the C
// library's printf, which works on the exact binary value, and decimal rounding done by
// hand on the full decimal expansion.

#include "core/text_util.h"
#include "fuzz_support.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace zy;

namespace {

// The value rounded half-even to `places` decimals, as the nearest double.
double ReferenceRound(double v, int places)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return std::strtod(buf, nullptr);
}

// The general number format built from the exact decimal expansion: 15 significant digits,
// half-even, trailing zeros dropped; scientific from 1e15 and below 1e-4.
std::string ReferenceFormat(double v)
{
    if (v == 0) return "0";
    char buf[1200];
    std::snprintf(buf, sizeof buf, "%.900e", std::fabs(v));  // every digit of any double
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int exponent = std::atoi(p + 1);
    std::string kept = digits.substr(0, 15);
    const std::string rest = digits.substr(15);
    const bool above =
        rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
    const bool tie = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
    if (above || (tie && (kept.back() - '0') % 2 == 1)) {
        int i = 14;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0) {
            kept = "1" + kept.substr(0, 14);
            ++exponent;
        } else {
            ++kept[i];
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    std::string out = v < 0 ? "-" : "";
    const double m = std::fabs(v);
    if (m >= 1e15 || m < 1e-4) {
        out += kept.substr(0, 1);
        if (kept.size() > 1) out += "." + kept.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + e;
    }
    if (exponent < 0) return out + "0." + std::string(size_t(-exponent - 1), '0') + kept;
    if (int(kept.size()) <= exponent + 1)
        return out + kept + std::string(size_t(exponent + 1 - int(kept.size())), '0');
    return out + kept.substr(0, size_t(exponent + 1)) + "." + kept.substr(size_t(exponent + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    double v;
    int places;
    if (size == 9) {
        // A reproducer as written by hand: the double's eight bytes, little-endian, then the places.
        std::memcpy(&v, data, sizeof v);
        places = data[8] % 7;
    } else if (in.ConsumeBool()) {
        const auto bits = in.ConsumeIntegral<quint64>();
        std::memcpy(&v, &bits, sizeof v);
    } else {
        // Money-like values, where the ties are.
        v = double(in.ConsumeIntegralInRange<qint64>(-(qint64(1) << 53), qint64(1) << 53)) /
            std::pow(10.0, in.ConsumeIntegralInRange<int>(0, 6));
    }
    if (size != 9) places = in.ConsumeIntegralInRange<int>(0, 6);
    if (!std::isfinite(v)) return 0;

    const double rounded = RoundHalfEven(v, places), expected = ReferenceRound(v, places);
    zyfuzz::Check(rounded == expected, QStringLiteral("RoundHalfEven(%1, %2) = %3, exact %4")
                                           .arg(v, 0, 'g', 17)
                                           .arg(places)
                                           .arg(rounded, 0, 'g', 17)
                                           .arg(expected, 0, 'g', 17));
    const std::string shown = FormatNumber(v).toStdString(), exact = ReferenceFormat(v);
    zyfuzz::Check(shown == exact, QStringLiteral("FormatNumber(%1) = %2, exact %3")
                                      .arg(v, 0, 'g', 17)
                                      .arg(QString::fromStdString(shown), QString::fromStdString(exact)));
    return 0;
}
