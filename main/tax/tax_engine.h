#pragma once
// The tax engine: duty rate selection by origin and agreement, the amounts, and the
// price-terms arithmetic and report of the tax calculator.

#include "core/desktop.h"
#include "core/engine_message.h"
#include "core/records.h"
#include "core/remedies.h"
#include "core/tariff_db.h"
#include "tax/agreement_rates.h"
#include "tax/excise.h"

#include <QDate>
#include <QElapsedTimer>
#include <QStringList>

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

// What one computation asks: the line, the quantities, the unit value in yuan, the origin (for an
// export the destination), the direction and the day the goods are declared.
struct TaxQuery {
    QString code;
    double quantity = 0;
    std::optional<double> quantity2;  // in the line's second legal unit; absent when not given
    double unitValue = 0;
    QString origin;
    bool importing = true;
    QDate declarationDate;   // invalid: today by the desktop's clock
    QString company;         // the producer or exporter, for a trade remedy's company rate; empty: all others
    bool overQuota = false;  // the origin's quota of a quota safeguard is used up
};

// What ComputeTax answers.
struct TaxOutcome {
    TaxResult result;
    // The report's remarks in the order they arose; notesText() joins them as the report prints them.
    QStringList remarks;
    ExciseOutcome excise;
    // The labels of the rate families and agreements that gave a rate, in the order consulted, and
    // the one whose rate was applied (empty: the line's own rate).
    QStringList ratesConsulted;
    QString appliedLabel;
    double customsValue = 0;
    QDate declarationDate;  // the day the dated rules were judged on
    // Anti-dumping, countervailing and safeguard duties on top of the duty, and their sum.
    std::vector<RemedyDuty> remedies;
    double remedyDuty = 0;
    double remedyRate() const;
    // The origin (an export's destination) as given, and the listed country name every rule read;
    // originUsed is empty when the text names no country or is empty.
    QString originGiven;
    QString originUsed;
    // False when the computation stopped before the amounts (a code too short or not found, a
    // missing family row); the figures are then the zeros or rates found so far.
    bool computed = false;
    // A fault of the database or the arithmetic; the figures are then incomplete.
    EngineMessages messages;

    QString notesText() const { return remarks.join(QString()); }
    bool failed() const { return !messages.isEmpty(); }
};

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
    QDate declarationDate;   // invalid: today
    QString company;         // producer or exporter, for a trade remedy's company rate
    bool overQuota = false;  // the quota of a quota safeguard is used up
};

// What CalculateTax leaves for the dialog: the report text, or the description of the
// run-time error the caller shows (the report box then keeps its text). `messages` come before
// either: a fault of the computation itself, shown first.
struct TaxCalcOutcome {
    QString reportText;
    QString error;
    EngineMessages messages;
    TaxOutcome tax;
    bool ok() const { return error.isEmpty(); }
};

class TaxEngine {
public:
    // The desktop gives the clock only: the engine shows nothing.
    TaxEngine(TariffConnection& db, Desktop& desktop) : db_(db), desktop_(desktop) {}

    TaxOutcome ComputeTax(const TaxQuery& query);

    // The calculator's run: unit value from the price terms, ComputeTax, the ten-line report.
    TaxCalcOutcome CalculateTax(const TaxCalcInput& input);

private:
    // Resolves the origin once: the country mark, and w.origin becomes the country's listed name.
    QString LookupCountryMark(TaxWork& w, TaxOutcome& out);
    // False when the computation stops here.
    bool ConsultFamily(const TaxFamily& family, TaxWork& w, TaxOutcome& out);
    // Today's agreements beyond the older families; non-ad-valorem ones come back as candidates.
    void ConsultAgreements(TaxWork& w, TaxOutcome& out);
    void SettleAgreementDuties(TaxWork& w, TaxOutcome& out);
    void AddExtraDuties(TaxWork& w, TaxOutcome& out);
    void ComputeAmounts(const TaxWork& w, TaxOutcome& out);
    // The local date, read from the clock at most once a second: reading it reads the time zone
    // file, which cost more than the rest of a line's tax.
    QDate today();
    // The year of the tariff edition the database holds (its meta vintage); 0 when it says none.
    int edition();

    TariffConnection& db_;
    Desktop& desktop_;
    QDate today_;
    QElapsedTimer todayRead_;
    std::optional<int> edition_;
    AgreementRates agreements_{db_};
};

// What a caller that talks to the person does around CalculateTax: the busy text, the run, the
// messages of the computation shown, and "Ready..." once the report is there. The outcome's
// error, if any, is the caller's to show.
TaxCalcOutcome CalculateAndTell(TaxEngine& engine, Desktop& desktop, const TaxCalcInput& input);

}  // namespace zy
