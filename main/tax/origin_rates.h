#pragma once
// The rates that reach a tariff line from an origin on a day: the agreements and preferences, and
// the additional duties on goods of that origin. The tax engine and the commodity sheet both ask
// here, so what the sheet shows is what the calculator charges.

#include "tax/agreement_rates.h"

#include <QDate>
#include <vector>

namespace zy {

struct OriginRates {
    std::vector<AgreementRate> agreements;  // in the tariff's agreement order
    std::vector<ExtraDuty> extraDuties;

    // The percentage the additional duties add (those whose force is settled).
    double extraRate() const;
};

OriginRates RatesForOrigin(AgreementRates& rates, const QString& code10, const QString& origin,
                           const QDate& date);

}  // namespace zy
