#pragma once
// The consumption tax as it is levied at import: specific amounts in the unit the law states,
// compound lines, price thresholds, and lines that pay nothing at import. The rules are data
// (the table `excise`); a line without a row pays its ad valorem rate alone.

#include "core/decimal.h"
#include "core/tariff_db.h"

#include <optional>

namespace zy {

struct ExciseRule {
    double rate = 0;                  // percent, at or above the threshold
    double amount = 0;                // yuan per `unit`; 0 when none
    QString unit;                     // the unit the law states the amount in
    std::optional<double> factor;     // units of `unit` in one legal unit of the line
    std::optional<double> factor2;    // units of `unit` in one second legal unit
    QString unit2;                    // the line's second legal unit
    std::optional<double> threshold;  // yuan of customs value
    bool thresholdPerSecondUnit = false;
    double lowRate = 0;
    double lowAmount = 0;
    // A class test on the price of a tested quantity (cigarettes: a carton of 200 sticks):
    // (customs value + duty + specific part) of that quantity ÷ (1 − testRate), against the threshold.
    std::optional<double> testRate;
    double testSize = 0;  // units of `unit` in the tested quantity
    QString levy;         // "import", "retail", "suspended"
    QString rule;
    QString source;
};

// The rule of a ten-digit line; nullopt when the table has none.
std::optional<ExciseRule> LookupExcise(TariffConnection& db, const QString& code10);

struct ExciseInput {
    Decimal customsValue;              // to the fen
    Decimal duty;                      // before the waiver
    Decimal quantity;                  // in the line's legal unit
    std::optional<Decimal> quantity2;  // in the line's second legal unit, when given
    Decimal unitValue;                 // customs value of one legal unit
    double rate = 0;                   // the ad valorem rate settled so far (percent)
};

struct ExciseOutcome {
    Decimal excise;     // to the fen
    double rate = 0;    // the ad valorem rate applied
    QString remark;     // for the notes; empty when there is nothing to say
    QString className;  // the class a class test gave ("甲類"), empty without one
    // Set when a part could not be computed for want of the second quantity: what the
    // total says after the amount, so that a missing part never reads as a 0.
    QString totalNote;
    bool incomplete() const { return !totalNote.isEmpty(); }
};

// Throws TaxError on a rate of 100 (the divisor 0) or an overflow, as the ad valorem step does.
ExciseOutcome ComputeExcise(const std::optional<ExciseRule>& rule, const ExciseInput& in);

}  // namespace zy
