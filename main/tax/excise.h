#pragma once
// The consumption tax as it is levied at import: specific amounts in the unit the law states,
// compound lines, price thresholds, and lines that pay nothing at import. The rules are data
// (the table `excise`); a line without a row pays its ad valorem rate alone.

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
    QString levy;  // "import", "retail", "suspended"
    QString rule;
    QString source;
};

// The rule of a ten-digit line; nullopt when the table has none.
std::optional<ExciseRule> LookupExcise(TariffConnection& db, const QString& code10);

struct ExciseInput {
    double customsValue = 0;          // whole yuan
    double duty = 0;                  // before the 50-yuan waiver
    double quantity = 0;              // in the line's legal unit
    std::optional<double> quantity2;  // in the line's second legal unit, when given
    double unitValue = 0;             // customs value of one legal unit
    double rate = 0;                  // the ad valorem rate settled so far (percent)
};

struct ExciseOutcome {
    double excise = 0;
    double rate = 0;  // the ad valorem rate applied
    QString remark;   // for the notes; empty when there is nothing to say
    // Set when a part could not be computed for want of the second quantity: what the
    // total says after the amount, so that a missing part never reads as a 0.
    QString totalNote;
    bool incomplete() const { return !totalNote.isEmpty(); }
};

// Throws TaxError on a rate of 100 (the divisor 0) or an overflow, as the ad valorem step does.
ExciseOutcome ComputeExcise(const std::optional<ExciseRule>& rule, const ExciseInput& in);

}  // namespace zy
