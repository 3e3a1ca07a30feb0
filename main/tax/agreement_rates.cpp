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

// A moment of the data: "YYYY-MM-DD", or with " HH:MM" when a measure turns at a time of day.
QString DayOf(const QString& moment)
{
    return moment.left(10);
}

bool HasTime(const QString& moment)
{
    return moment.size() > 10;
}

bool StartsWithAny(const QString& code, const QStringList& prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& p) { return code.startsWith(p); });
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
        case Kind::Lapsed:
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
        case Kind::Lapsed:
            return QStringLiteral("%1（不計入）").arg(Percent(rate));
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

bool AgreementRates::hasColumn(const char* table, const char* column)
{
    for (QueryCursor c = db_.query(QStringLiteral("pragma table_info(%1)").arg(QLatin1String(table)));
         !c.atEnd(); c.next())
        if (c.text(QStringLiteral("name")).compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool AgreementRates::available()
{
    if (!available_)
        available_ = hasTable("agreemember") && hasTable("agreement") && hasTable("agreerate") &&
                     hasTable("agreeduty");
    return *available_;
}

std::vector<AgreementRate> AgreementRates::forLine(const QString& code10, const QString& origin,
                                                   const QDate& day)
{
    std::vector<AgreementRate> out;
    if (!available()) return out;
    if (!datedMembers_) datedMembers_ = hasColumn("agreemember", "end");
    // A database before dated memberships: every member always.
    const QString dates = *datedMembers_ ? QStringLiteral("m.start, m.\"end\", m.after")
                                         : QStringLiteral("null as start, null as \"end\", null as after");
    const QString date = day.toString(Qt::ISODate);
    // One row per agreement of the origin; the rate columns are empty where the line has none.
    // The origin's few memberships come first (a cross join keeps that order of the loops): starting
    // from every agreement cost a search of the members per agreement. The order is the agreements'.
    QueryCursor c = db_.query(
        QStringLiteral(
            "select m.partner, m.note, %1, a.label, a.family, a.rates, r.rate as arate, t.rate as lrate, "
            "d.kind, d.rate as drate, d.amount, d.unit, d.price, d.overrate, d.overamount "
            "from agreemember m cross join agreement a on a.partner = m.partner "
            "left join agreerate r on a.rates = 'agreerate' and r.code = ? and r.partner = m.partner "
            "left join agreeduty d on a.rates = 'agreerate' and d.code = ? and d.partner = m.partner "
            "left join tehui t on a.rates = 'tehui' and t.code = ? "
            "where m.country = ? order by a.rowid, m.rowid, r.rowid, d.rowid, t.rowid")
            .arg(dates),
        {code10, code10, code10, origin});
    for (; !c.atEnd(); c.next()) {
        const QString start = c.text(QStringLiteral("start"));
        const QString end = c.text(QStringLiteral("end"));
        if (!start.isEmpty() && date < start) continue;  // not yet a member
        const bool lapsed = !end.isEmpty() && date >= end;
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
        // A dated member's note speaks of its end; an undated one's always holds.
        if (!end.isEmpty()) a.note.clear();
        if (lapsed) {
            a.kind = AgreementRate::Kind::Lapsed;
            a.note = c.text(QStringLiteral("note"));
            if (a.note.isEmpty()) a.note = QStringLiteral("（%1起不適用）").arg(end);
            if (c.text(QStringLiteral("after")) != QLatin1String("stop") && !a.note.contains(kCheckLatest))
                a.note += QStringLiteral("，") + kCheckLatest;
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

UsdRate AgreementRates::usdRate(const QDate& day)
{
    if (!usdMonths_) {
        usdMonths_.emplace();
        if (hasTable("usdmonth"))
            for (QueryCursor c = db_.query(QStringLiteral("select month, rate from usdmonth order by month"));
                 !c.atEnd(); c.next())
                usdMonths_->emplace_back(c.text(QStringLiteral("month")), c.number(QStringLiteral("rate")));
    }
    UsdRate out;
    out.rate = usdRate();
    if (usdMonths_->empty()) return out;
    // The month of the day, else the last month before it, else the first: the table has gaps.
    const QString wanted = day.isValid() ? day.toString(QStringLiteral("yyyy-MM")) : QString();
    auto it =
        std::upper_bound(usdMonths_->begin(), usdMonths_->end(), wanted,
                         [](const QString& m, const std::pair<QString, double>& e) { return m < e.first; });
    const auto& chosen = it == usdMonths_->begin() ? usdMonths_->front() : *std::prev(it);
    out.month = chosen.first;
    out.rate = chosen.second;
    if (out.month != wanted)
        out.remark = QStringLiteral("美元折算率按%1的%2計（%3的折算率未收錄）")
                         .arg(out.month, FormatNumber(out.rate),
                              wanted.isEmpty() ? QStringLiteral("申報月份") : wanted);
    return out;
}

std::vector<ExtraDuty> AgreementRates::extraDuties(const QString& code10, const QString& origin,
                                                   const QDate& day)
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
    const QString date = day.toString(Qt::ISODate);
    for (QueryCursor c =
             db_.lookup(QStringLiteral("select * from extraduty where origin = ? order by rowid"), {origin});
         !c.atEnd(); c.next()) {
        const QString start = c.text(QStringLiteral("start"));
        const QString end = c.text(QStringLiteral("end"));
        if (date < DayOf(start)) continue;
        // On a day the measure turns at a time of day, the hour of declaration decides.
        QString why;
        if (date == DayOf(start) && HasTime(start)) why = QStringLiteral("（%1起實施）").arg(start);
        bool check = false;
        if (!end.isEmpty() && date >= DayOf(end)) {
            if (date == DayOf(end) && HasTime(end)) {
                why = QStringLiteral("（%1起停止）").arg(end);
            } else if (c.text(QStringLiteral("after")) != QLatin1String("check")) {
                continue;  // over
            }
            check = true;  // after the last moment the record settles, or at a turn of the day
        }
        check = check || !why.isEmpty();
        const QString codes = c.text(QStringLiteral("codes"));
        // A database before the bounds of goods named in words has no within.
        const QStringList within =
            c.columnIndex(QStringLiteral("within")) < 0
                ? QStringList()
                : c.text(QStringLiteral("within")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (codes != QLatin1String("*")) {
            const QStringList prefixes = codes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!StartsWithAny(code10, prefixes)) {
                // Goods named in words: a line where they can fall gets a check, any other no note.
                if (!within.isEmpty() && !StartsWithAny(code10, within)) continue;
                if (prefixes.isEmpty() && within.isEmpty()) {
                    check = true;  // a measure without its list of lines
                } else if (!prefixes.isEmpty() && within.isEmpty()) {
                    continue;
                } else {
                    check = true;
                    if (why.isEmpty()) why = QStringLiteral("（商品範圍以公告附件為準，未計入）");
                }
            }
        }
        ExtraDuty d;
        d.name = c.text(QStringLiteral("name"));
        d.announcement = c.text(QStringLiteral("announcement"));
        d.check = check || c.isNull(QStringLiteral("rate"));
        d.rate = d.check ? 0 : c.number(QStringLiteral("rate"));
        d.remark = d.check ? d.name + why + QStringLiteral("：") + kCheckLatest
                           : QStringLiteral("加徵關稅%1（%2）").arg(Percent(d.rate), d.announcement);
        out.push_back(d);
    }
    return out;
}

QString ExtraDutyRemark(const ExtraDuty& d)
{
    if (!d.remark.isEmpty()) return d.remark;
    if (d.check) return d.name + QStringLiteral("：") + kCheckLatest;
    return QStringLiteral("加徵關稅%1（%2）").arg(Percent(d.rate), d.announcement);
}

}  // namespace zy
