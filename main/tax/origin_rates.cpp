#include "tax/origin_rates.h"

namespace zy {

double OriginRates::extraRate() const
{
    double sum = 0;
    for (const ExtraDuty& d : extraDuties)
        if (!d.check) sum += d.rate;
    return sum;
}

OriginRates RatesForOrigin(AgreementRates& rates, const QString& code10, const QString& origin,
                           const QDate& date)
{
    OriginRates out;
    out.agreements = rates.forLine(code10, origin, date);
    out.extraDuties = rates.extraDuties(code10, origin, date);
    return out;
}

}  // namespace zy
