#pragma once
// The tax engine: duty rate selection by origin and agreement, the amounts, and the
// price-terms arithmetic and report of the tax calculator.

#include "core/decimal.h"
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

// A rate or amount the database holds, as the decimal it was written as; TaxError when too large.
Decimal Exact(double value);

// The unit value in yuan from the price terms ("CIF", "FOB", "C&F", "C&I", compared
// exactly); 0 for any other terms. Throws TaxError on a division by zero or an overflow.
double UnitValueFromTerms(bool importing, const QString& terms, double price, double quantity, double freight,
                          double insurance, double exchange);

// Insurance that cannot be established is 3 per mille of the price and the freight (the valuation
// rules); for an import on FOB or C&F terms only.
inline const Decimal kAssumedInsuranceRate = *Decimal::parse(QStringLiteral("0.003"));

// The goods' value in yuan from the price terms, exactly: (quantity × price ± freight ± insurance)
// × exchange, or price × exchange × quantity on the terms that are the valuation's own. An absent
// insurance on an import's FOB or C&F terms is assumed (3 per mille), and insuranceAssumed says how much.
struct TermsValue {
    Decimal value;                            // the whole shipment
    std::optional<Decimal> insuranceAssumed;  // in yuan
};
TermsValue ValueFromTerms(bool importing, const QString& terms, Decimal price, Decimal quantity,
                          Decimal freight, std::optional<Decimal> insurance, Decimal exchange);

struct TaxFamily;
struct TaxWork;

// What one computation asks: the line, the quantities, the unit value in yuan, the origin (for an
// export the destination), the direction and the day the goods are declared.
struct TaxQuery {
    QString code;
    double quantity = 0;
    std::optional<double> quantity2;  // in the line's second legal unit; absent when not given
    double unitValue = 0;
    // The goods' value in yuan when the caller has it exactly (the price terms'); otherwise
    // quantity × unitValue, each read as the decimal it was written as.
    std::optional<Decimal> value;
    std::optional<Decimal> insuranceAssumed;  // in yuan, for the report's remark
    QString origin;
    bool importing = true;
    QDate declarationDate;   // invalid: today by the desktop's clock
    QString company;         // the producer or exporter, for a trade remedy's company rate; empty: all others
    bool overQuota = false;  // the origin's quota of a quota safeguard is used up
};

// The sums, exactly: to the fen, halves up.
struct TaxAmounts {
    Decimal customsValue;
    Decimal duty;
    Decimal vat;
    Decimal excise;
    Decimal remedyDuty;
};

// What ComputeTax answers.
struct TaxOutcome {
    TaxResult result;  // the sums as doubles, each the nearest to its exact amount
    TaxAmounts amounts;
    // The report's remarks in the order they arose, and the sentences added beside them (today's
    // agreements, dated rules, the sums' basis); notesText() joins them as the report prints them.
    QStringList remarks;
    QStringList notes;
    ExciseOutcome excise;
    // The labels of the rate families and agreements that gave a rate, in the order consulted, and
    // the one whose rate was applied (empty: the line's own rate).
    QStringList ratesConsulted;
    QString appliedLabel;
    // The rate applied in words with its label ("最惠國稅率 10%"), and the agreements that gave a
    // rate but were not applied.
    QString appliedRate;
    QStringList notApplied;
    double customsValue = 0;
    // Set when the duty lacks its specific part for want of the quantity in the unit the tariff
    // states it in: what the total says after the amount.
    QString dutyNote;
    QString vatNote;        // set when the VAT's base lacks a part of the duty or the excise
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

    QString notesText() const;
    QStringList allRemarks() const { return remarks + notes; }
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
    void ComputeAmounts(TaxWork& w, TaxOutcome& out);
    void NameAppliedRate(const TaxWork& w, TaxOutcome& out);
    // The quantity in the unit a specific amount is stated in: the first legal quantity, or the
    // second when the amount is per the second legal unit; nullopt when that one is not given.
    std::optional<Decimal> QuantityIn(TaxWork& w, const QString& unit);
    // The goods' value per that unit in yuan; nullopt when its quantity is not given.
    std::optional<double> ValuePer(TaxWork& w, const QString& unit);
    bool GeneralRateLost(const QString& line);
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
    std::optional<bool> lostRates_;
    AgreementRates agreements_{db_};
};

// What a caller that talks to the person does around CalculateTax: the busy text, the run, the
// messages of the computation shown, and "Ready..." once the report is there. The outcome's
// error, if any, is the caller's to show.
TaxCalcOutcome CalculateAndTell(TaxEngine& engine, Desktop& desktop, const TaxCalcInput& input);

}  // namespace zy
