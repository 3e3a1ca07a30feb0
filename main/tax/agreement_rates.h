#pragma once
// Which agreement rates and additional duties apply to a tariff line for an origin on a given
// day: every agreement whose partner is the origin or a group it belongs to on that day, the
// special preferences, the counter-measures in force, and the month's dollar rate. The tax engine
// and the commodity sheet both ask here, so they cannot disagree.

#include "core/tariff_db.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace zy {

// Yuan per US dollar of a database without a dated reference rate.
constexpr double kFixedUsdConversion = 8.27;

struct AgreementRate {
    enum class Kind {
        AdValorem,   // rate
        Specific,    // amount yuan per unit
        Compound,    // up to price dollars per unit: rate; above: overRate plus amount per unit
        Quota,       // rate within the agreement's quota only: shown, never computed
        NotBundled,  // the origin has an agreement whose schedule the tariff does not carry
        Lapsed,  // the origin's membership has ended (or must be checked) by the day: shown, never computed
    };
    QString partner;  // as the tariff names it: the country, or the group (東盟, 亞太貿易協定)
    QString label;    // the report label, e.g. "中國—智利自貿協定稅率"
    QStringList familyTables;  // older rate tables that already carry this rate
    Kind kind = Kind::AdValorem;
    double rate = 0;  // percent
    double amount = 0;
    QString unit;
    double price = 0;
    double overRate = 0;
    QString note;  // a remark for the report (a fact to check, why a membership lapsed)

    // The duty as (ad valorem percent, yuan per unit) for a unit value in yuan; nullopt for the
    // kinds that are never computed.
    std::optional<std::pair<double, double>> duty(double unitValue, double usdRate) const;
    // The rate in words, for the sheet.
    QString describe(double usdRate) const;
};

// An additional duty on goods of one origin that reaches a line on the day asked.
struct ExtraDuty {
    QString name;
    QString announcement;
    double rate = 0;
    bool check = false;  // whether it reaches the line then cannot be settled from the data: compute nothing
    QString remark;      // the report's words for it
};

// Yuan per US dollar for a declaration day.
struct UsdRate {
    double rate = kFixedUsdConversion;
    QString month;   // YYYY-MM of the monthly table used; empty without that table
    QString remark;  // when the day's month is not in the table: which month was used
};

class AgreementRates {
public:
    explicit AgreementRates(TariffConnection& db) : db_(db) {}

    // False for a database built before these tables: only the older families apply.
    bool available();
    // In the tariff's agreement order, for the memberships of the origin on day. code10 is the
    // line's ten-digit code.
    std::vector<AgreementRate> forLine(const QString& code10, const QString& origin, const QDate& day);
    // The factor at which the data stores yuan thresholds in dollars (doubletax), or the fixed
    // conversion without one: converting back with it keeps a yuan threshold exact.
    double usdRate();
    // Customs' rate for the month of day, for thresholds given in dollars; without the monthly
    // table, usdRate().
    UsdRate usdRate(const QDate& day);
    // The measures on goods of origin that reach the line on day; they stack.
    std::vector<ExtraDuty> extraDuties(const QString& code10, const QString& origin, const QDate& day);

private:
    bool hasTable(const char* name);
    bool hasColumn(const char* table, const char* column);

    // What the database holds is read once: an engine asks on every computation.
    TariffConnection& db_;
    std::optional<bool> available_;
    std::optional<bool> datedMembers_;
    std::optional<double> usdRate_;
    std::optional<std::vector<std::pair<QString, double>>> usdMonths_;  // (month, rate) by month
    std::optional<QStringList> extraDutyOrigins_;
};

// The text a report adds for an additional duty.
QString ExtraDutyRemark(const ExtraDuty& duty);

}  // namespace zy
