#pragma once
// Which agreement rates apply to a tariff line for an origin, as today's tariff gives them:
// every agreement whose partner is the origin or a group it belongs to, and the special
// preference of the least developed countries. The tax engine and the commodity sheet both
// ask here, so they cannot disagree.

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
    QString note;  // a remark for the report (a fact to check)

    // The duty as (ad valorem percent, yuan per unit) for a unit value in yuan; nullopt for the
    // kinds that are never computed.
    std::optional<std::pair<double, double>> duty(double unitValue, double usdRate) const;
    // The rate in words, for the sheet.
    QString describe(double usdRate) const;
};

// An additional duty on goods of one origin that reaches a line today.
struct ExtraDuty {
    QString name;
    QString announcement;
    double rate = 0;
    bool check = false;  // whether it is in force cannot be settled from the data: say so, compute nothing
};

class AgreementRates {
public:
    explicit AgreementRates(TariffConnection& db) : db_(db) {}

    // False for a database built before these tables: only the older families apply.
    bool available();
    // In the tariff's agreement order. code10 is the line's ten-digit code.
    std::vector<AgreementRate> forLine(const QString& code10, const QString& origin);
    // The dated reference rate, or the fixed conversion without one.
    double usdRate();
    std::vector<ExtraDuty> extraDuties(const QString& code10, const QString& origin, const QDate& today);

private:
    bool hasTable(const char* name);

    // What the database holds is read once: an engine asks on every computation.
    TariffConnection& db_;
    std::optional<bool> available_;
    std::optional<double> usdRate_;
    std::optional<QStringList> extraDutyOrigins_;
};

// The text a report adds for an additional duty.
QString ExtraDutyRemark(const ExtraDuty& duty);

}  // namespace zy
