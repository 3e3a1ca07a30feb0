#pragma once
// Anti-dumping, countervailing and safeguard duties: which measures reach a tariff line from an
// origin on a day, at which rate, and the remarks the tax report adds for them. The measures are
// data (tables `remedy` and `remedyfirm`); a database built without them has none.

#include "core/tariff_db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zy {

enum class RemedyKind { AntiDumping, Countervailing, Safeguard };

// "反傾銷稅", "反補貼稅", "保障措施關稅".
QString RemedyKindName(RemedyKind kind);

struct RemedyFirm {
    QStringList names;  // its Chinese and English names
    double rate = 0;    // percent
    QString undertaking;
    QString check;
    QString label() const;  // "name rate%"
};

// One measure for one origin, as the data holds it.
struct RemedyMeasure {
    QString id;
    RemedyKind kind = RemedyKind::AntiDumping;
    QString name;
    QString origin;              // a country name, or "*" for every origin the measure does not name
    std::optional<double> rate;  // for all other companies; none: not bundled
    QDate start;
    QDate end;     // last day; null when none is known
    QDate review;  // first day of an expiry review; null when none
    QString announcement;
    QStringList codes;  // eight-digit tariff numbers
    QStringList lines;  // ten-digit lines that separate the goods in scope
    QString partial;    // goods the measure leaves out under its numbers
    QString quota;      // the condition of a safeguard collected only above a quota
    QString check;      // facts the data could not confirm
    QString source;
    std::vector<RemedyFirm> firms;

    bool reaches(const QString& code) const;
    // Whether the measure takes only some of the goods of this line.
    bool partialOn(const QString& code) const;
    bool inForce(const QDate& date) const;
    bool underReview(const QDate& date) const;
};

// A measure that reaches one import.
struct RemedyDuty {
    RemedyKind kind = RemedyKind::AntiDumping;
    QString id;
    QString name;
    QString announcement;
    QString origin;
    double rate = 0;           // percent of the customs value applied; 0 when not computed
    bool computed = false;     // false: named only (quota not known to be used up, rate not bundled)
    bool companyRate = false;  // the named company's own rate
    bool unknownCompany = false;
    bool partialScope = false;
    bool quotaDependent = false;
    bool underReview = false;
    bool check = false;     // some fact of the measure is unconfirmed
    QString condition;      // the quota condition
    QStringList firmRates;  // every named company with its rate
    QStringList remarks;    // the report's texts, in order

    // customs value × rate, unrounded; 0 when not computed.
    double duty(double customsValue) const { return computed ? customsValue * rate / 100 : 0; }
};

// Every measure in force on the date for the line and the origin (the country list's name, as
// the tax engine resolves it). company is the producer or exporter as the user typed it (plain
// text, may be empty); overQuota says the safeguard quota of the origin is used up.
std::vector<RemedyDuty> RemediesFor(TariffConnection& db, const QString& code10, const QString& originName,
                                    const QString& company, const QDate& date, bool overQuota);

// Every measure on a line, whatever the origin and date, in the data's order.
std::vector<RemedyMeasure> RemediesOnLine(TariffConnection& db, const QString& code10);

// The section the audit report and the commodity sheet add for a line's measures: each measure
// with its origins and rates, dates, conditions and company rates; empty when there are none.
QString RemediesOnLineText(const std::vector<RemedyMeasure>& measures);

}  // namespace zy
