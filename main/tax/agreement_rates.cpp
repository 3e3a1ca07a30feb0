#include "tax/agreement_rates.h"

#include "core/text_util.h"

#include <algorithm>

namespace zy {

namespace {

const QString kCheckLatest = QStringLiteral("請核對稅則委員會最新公告");

QString Percent(double rate)
{
    return FormatNumber(rate) + QLatin1Char('%');
}

}  // namespace

std::optional<std::pair<double, double>> AgreementRate::duty(double unitValue, double usdRate) const
{
    switch (kind) {
        case Kind::AdValorem:
            return std::make_pair(rate, 0.0);
        case Kind::Specific:
            return std::make_pair(0.0, amount);
        case Kind::Compound:
            // The schedule takes the lower case up to and including the threshold.
            if (unitValue / usdRate <= price) return std::make_pair(rate, 0.0);
            return std::make_pair(overRate, amount);
        case Kind::Quota:
        case Kind::NotBundled:
            break;
    }
    return std::nullopt;
}

QString AgreementRate::describe(double usdRate) const
{
    switch (kind) {
        case Kind::AdValorem:
            return Percent(rate);
        case Kind::Specific:
            return QStringLiteral("每%1 %2元").arg(unit, FormatNumber(amount));
        case Kind::Compound:
            return QStringLiteral("單位完稅價格不高於%1美元（約%2元）時%3；高於時%4加每%5 %6元")
                .arg(FormatNumber(price), FormatNumber(RoundHalfEven(price * usdRate, 2)), Percent(rate),
                     Percent(overRate), unit, FormatNumber(amount));
        case Kind::Quota:
            return QStringLiteral("關稅配額內%1（僅配額內適用，不計入）").arg(Percent(rate));
        case Kind::NotBundled:
            return QStringLiteral("未收錄，不按協定稅率計稅");
    }
    return QString();
}

bool AgreementRates::hasTable(const char* name)
{
    return !db_.query(
                   QStringLiteral("select name from sqlite_master where type = 'table' and lower(name) = ?"),
                   {QString::fromLatin1(name)})
                .atEnd();
}

bool AgreementRates::available()
{
    if (!available_)
        available_ = hasTable("agreemember") && hasTable("agreement") && hasTable("agreerate") &&
                     hasTable("agreeduty");
    return *available_;
}

std::vector<AgreementRate> AgreementRates::forLine(const QString& code10, const QString& origin)
{
    std::vector<AgreementRate> out;
    if (!available()) return out;
    // One row per agreement of the origin; the rate columns are empty where the line has none.
    // The origin's few memberships come first (a cross join keeps that order of the loops): starting
    // from every agreement cost a search of the members per agreement. The order is the agreements'.
    QueryCursor c = db_.query(
        QStringLiteral(
            "select m.partner, m.note, a.label, a.family, a.rates, r.rate as arate, t.rate as lrate, d.kind, "
            "d.rate as drate, d.amount, d.unit, d.price, d.overrate, d.overamount "
            "from agreemember m cross join agreement a on a.partner = m.partner "
            "left join agreerate r on a.rates = 'agreerate' and r.code = ? and r.partner = m.partner "
            "left join agreeduty d on a.rates = 'agreerate' and d.code = ? and d.partner = m.partner "
            "left join tehui t on a.rates = 'tehui' and t.code = ? "
            "where m.country = ? order by a.rowid, m.rowid, r.rowid, d.rowid, t.rowid"),
        {code10, code10, code10, origin});
    for (; !c.atEnd(); c.next()) {
        AgreementRate a;
        a.partner = c.text(QStringLiteral("partner"));
        a.label = c.text(QStringLiteral("label"));
        a.familyTables = c.text(QStringLiteral("family")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        a.note = c.text(QStringLiteral("note"));
        const QString kind = c.text(QStringLiteral("kind"));
        if (c.text(QStringLiteral("rates")).isEmpty()) {
            a.kind = AgreementRate::Kind::NotBundled;
        } else if (!c.isNull(QStringLiteral("arate"))) {
            a.rate = c.number(QStringLiteral("arate"));
        } else if (!c.isNull(QStringLiteral("lrate"))) {
            a.rate = c.number(QStringLiteral("lrate"));
        } else if (kind == QLatin1String("specific")) {
            a.kind = AgreementRate::Kind::Specific;
            a.amount = c.number(QStringLiteral("amount"));
            a.unit = c.text(QStringLiteral("unit"));
        } else if (kind == QLatin1String("compound")) {
            a.kind = AgreementRate::Kind::Compound;
            a.rate = c.number(QStringLiteral("drate"));
            a.price = c.number(QStringLiteral("price"));
            a.overRate = c.number(QStringLiteral("overrate"));
            a.amount = c.number(QStringLiteral("overamount"));
            a.unit = c.text(QStringLiteral("unit"));
        } else if (kind == QLatin1String("quota")) {
            a.kind = AgreementRate::Kind::Quota;
            a.rate = c.number(QStringLiteral("drate"));
        } else {
            continue;  // the agreement gives this line no rate
        }
        out.push_back(std::move(a));
    }
    return out;
}

double AgreementRates::usdRate()
{
    if (!usdRate_) {
        usdRate_ = kFixedUsdConversion;
        if (hasTable("refrate")) {
            const QueryCursor c = db_.query(
                QStringLiteral("select rate from refrate where currency = 'USD' order by rowid limit 1"));
            if (!c.atEnd()) usdRate_ = c.number(QStringLiteral("rate"));
        }
    }
    return *usdRate_;
}

std::vector<ExtraDuty> AgreementRates::extraDuties(const QString& code10, const QString& origin,
                                                   const QDate& today)
{
    std::vector<ExtraDuty> out;
    if (!extraDutyOrigins_) {
        extraDutyOrigins_ = QStringList();
        if (hasTable("extraduty"))
            for (QueryCursor c = db_.query(QStringLiteral("select distinct origin from extraduty"));
                 !c.atEnd(); c.next())
                *extraDutyOrigins_ << c.text(QStringLiteral("origin"));
    }
    if (!extraDutyOrigins_->contains(origin)) return out;
    const QString day = today.toString(Qt::ISODate);
    for (QueryCursor c =
             db_.query(QStringLiteral("select * from extraduty where origin = ? order by rowid"), {origin});
         !c.atEnd(); c.next()) {
        const QString start = c.text(QStringLiteral("start"));
        const QString end = c.text(QStringLiteral("end"));
        if (day < start) continue;
        // After the last day the record settles, the measure is over or must be checked.
        bool check = false;
        if (!end.isEmpty() && day >= end) {
            if (c.text(QStringLiteral("after")) != QLatin1String("check")) continue;
            check = true;
        }
        const QString codes = c.text(QStringLiteral("codes"));
        if (codes != QLatin1String("*")) {
            const QStringList prefixes = codes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!prefixes.isEmpty() && std::none_of(prefixes.begin(), prefixes.end(),
                                                    [&](const QString& p) { return code10.startsWith(p); }))
                continue;
            check = check || prefixes.isEmpty();  // its list of lines is not in the data
        }
        ExtraDuty d;
        d.name = c.text(QStringLiteral("name"));
        d.announcement = c.text(QStringLiteral("announcement"));
        d.check = check || c.isNull(QStringLiteral("rate"));
        d.rate = d.check ? 0 : c.number(QStringLiteral("rate"));
        out.push_back(d);
    }
    return out;
}

QString ExtraDutyRemark(const ExtraDuty& d)
{
    if (d.check) return d.name + QStringLiteral("：") + kCheckLatest;
    return QStringLiteral("加徵關稅%1（%2）").arg(Percent(d.rate), d.announcement);
}

}  // namespace zy
