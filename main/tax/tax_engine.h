#pragma once
// The tax engine: duty rate selection by origin and agreement, the amounts, and the
// price-terms arithmetic and report of the tax calculator.

#include "core/desktop.h"
#include "core/records.h"
#include "core/tariff_db.h"
#include "tax/agreement_rates.h"
#include "tax/excise.h"

#include <QDate>

#include <optional>

namespace zy {

// A run-time error of the tax arithmetic or of reading a field; shown like a database error.
class TaxError : public DbError {
public:
    using DbError::DbError;
};

// The unit value in yuan from the price terms ("CIF", "FOB", "C&F", "C&I", compared
// exactly); 0 for any other terms. Throws TaxError on a division by zero or an overflow.
double UnitValueFromTerms(bool importing, const QString& terms, double price, double quantity, double freight,
                          double insurance, double exchange);

struct TaxFamily;
struct TaxWork;

// The tax calculator's fields, as the dialog holds them.
struct TaxCalcInput {
    bool importing = true;  // "進口" selected; "出口" otherwise
    QString terms;
    QString exchange;
    QString price;
    QString quantity;
    QString quantity2;  // in the line's second legal unit; empty when not given
    QString freight;
    QString insurance;
    QString code;
    QString origin;
};

// What CalculateTax leaves for the dialog: the report text, or the description of the
// run-time error the caller shows (the report box then keeps its text).
struct TaxCalcOutcome {
    QString reportText;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class TaxEngine {
public:
    TaxEngine(TariffConnection& db, Records& records, Desktop& desktop)
        : db_(db), records_(records), desktop_(desktop)
    {
    }

    // Leaves records.taxResult and records.documentLists.notesText. quantity2 is the
    // quantity in the line's second legal unit, where the consumption tax needs it.
    void ComputeTax(const QString& codeText, double quantity, double unitValue, const QString& origin,
                    bool importing, std::optional<double> quantity2 = std::nullopt);

    // The consumption tax of the latest ComputeTax: whether a part is missing.
    const ExciseOutcome& lastExcise() const { return lastExcise_; }

    // The calculator's run: unit value from the price terms, ComputeTax, the ten-line report.
    TaxCalcOutcome CalculateTax(const TaxCalcInput& input);

    // The day the origin-specific duties are judged by; today unless set.
    void setToday(const QDate& day) { today_ = day; }

private:
    QString LookupCountryMark(const QString& origin);
    // False when the computation stops here.
    bool ConsultFamily(const TaxFamily& family, TaxWork& w);
    // Today's agreements beyond the older families; non-ad-valorem ones come back as candidates.
    void ConsultAgreements(TaxWork& w);
    void SettleAgreementDuties(TaxWork& w);
    void AddExtraDuties(TaxWork& w);
    void ComputeAmounts(const TaxWork& w);

    TariffConnection& db_;
    Records& records_;
    Desktop& desktop_;
    ExciseOutcome lastExcise_;
    QDate today_;
    AgreementRates agreements_{db_};
};

}  // namespace zy
