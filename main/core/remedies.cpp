#include "core/remedies.h"

#include "core/text_util.h"

#include <algorithm>

namespace zy {

namespace {

// A company typed longer than this is shown cut short in the remark.
constexpr qsizetype kShownCompany = 40;

QString Percent(double rate)
{
    return FormatNumber(rate) + QLatin1Char('%');
}

// Names compare on letters and digits alone, ignoring case: "Ticona Polymers, Inc." is
// "TICONA POLYMERS INC".
QString FoldCompany(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (c.isLetterOrNumber()) out += c.toCaseFolded();
    return out;
}

QString Shown(const QString& company)
{
    const QString simple = company.simplified();
    return simple.size() <= kShownCompany ? simple : simple.left(kShownCompany) + QStringLiteral("…");
}

bool HasTable(TariffConnection& db, const QString& name)
{
    return !db.lookup(
                  QStringLiteral("select name from sqlite_master where type = 'table' and lower(name) = ?"),
                  {name})
                .atEnd();
}

std::optional<RemedyKind> KindOf(const QString& text)
{
    if (text == QLatin1String("AD")) return RemedyKind::AntiDumping;
    if (text == QLatin1String("CVD")) return RemedyKind::Countervailing;
    if (text == QLatin1String("SG")) return RemedyKind::Safeguard;
    return std::nullopt;
}

QDate Day(const QueryCursor& c, const QString& column)
{
    return QDate::fromString(c.text(column), Qt::ISODate);
}

QString Digits(const QString& code)
{
    QString out;
    for (const QChar c : code)
        if (c.isDigit()) out += c;
    return out;
}

std::optional<RemedyMeasure> MeasureAt(const QueryCursor& c)
{
    const auto kind = KindOf(c.text(QStringLiteral("kind")));
    const QDate start = Day(c, QStringLiteral("start"));
    if (!kind || !start.isValid()) return std::nullopt;  // a row the data check would refuse: never applied
    RemedyMeasure m;
    m.id = c.text(QStringLiteral("id"));
    m.kind = *kind;
    m.name = c.text(QStringLiteral("name"));
    m.origin = c.text(QStringLiteral("origin"));
    if (!c.isNull(QStringLiteral("rate"))) m.rate = c.number(QStringLiteral("rate"));
    m.start = start;
    m.end = Day(c, QStringLiteral("end"));
    m.review = Day(c, QStringLiteral("review"));
    m.announcement = c.text(QStringLiteral("announcement"));
    m.codes = c.text(QStringLiteral("codes")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m.lines = c.text(QStringLiteral("lines")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m.partial = c.text(QStringLiteral("partial"));
    m.quota = c.text(QStringLiteral("quota"));
    m.check = c.text(QStringLiteral("check"));
    m.source = c.text(QStringLiteral("source"));
    return m;
}

// The rows come from the connection's remembered lookups: the batch asks on every row.
std::vector<RemedyMeasure> Measures(TariffConnection& db, const QString& sql, const QVariantList& params = {})
{
    std::vector<RemedyMeasure> out;
    if (!HasTable(db, QStringLiteral("remedy"))) return out;
    for (QueryCursor c = db.lookup(sql, params); !c.atEnd(); c.next())
        if (auto m = MeasureAt(c)) out.push_back(std::move(*m));
    return out;
}

void LoadFirms(TariffConnection& db, RemedyMeasure& m)
{
    if (!HasTable(db, QStringLiteral("remedyfirm"))) return;
    for (QueryCursor c =
             db.lookup(QStringLiteral("select * from remedyfirm where id = ? and origin = ? order by rowid"),
                       {m.id, m.origin});
         !c.atEnd(); c.next()) {
        if (c.isNull(QStringLiteral("rate"))) continue;
        RemedyFirm f;
        f.names = c.text(QStringLiteral("company")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        f.rate = c.number(QStringLiteral("rate"));
        f.undertaking = c.text(QStringLiteral("undertaking"));
        f.check = c.text(QStringLiteral("check"));
        m.firms.push_back(std::move(f));
    }
}

const RemedyFirm* FindFirm(const RemedyMeasure& m, const QString& company)
{
    const QString wanted = FoldCompany(company);
    if (wanted.isEmpty()) return nullptr;
    for (const RemedyFirm& f : m.firms)
        for (const QString& n : f.names)
            if (FoldCompany(n) == wanted) return &f;
    return nullptr;
}

RemedyDuty Apply(const RemedyMeasure& m, const QString& code, const QString& company, const QDate& date,
                 bool overQuota)
{
    RemedyDuty d;
    d.kind = m.kind;
    d.id = m.id;
    d.name = m.name;
    d.announcement = m.announcement;
    d.origin = m.origin;
    d.partialScope = m.partialOn(code);
    d.quotaDependent = !m.quota.isEmpty();
    d.underReview = m.underReview(date);
    d.condition = m.quota;
    for (const RemedyFirm& f : m.firms) d.firmRates << f.label();

    const RemedyFirm* firm = FindFirm(m, company);
    d.unknownCompany = !firm && !company.trimmed().isEmpty();
    d.check = !m.check.isEmpty() || (firm && !firm->check.isEmpty());
    const QString kind = RemedyKindName(m.kind);
    const QString title = QStringLiteral("%1（%2）").arg(m.name, m.announcement);
    std::optional<double> rate = firm ? std::optional<double>(firm->rate) : m.rate;
    if (!rate) {
        d.remarks << QStringLiteral("%1：%2稅率未收錄，未計算，請核對商務部公告").arg(kind, title);
    } else if (d.quotaDependent && !overQuota) {
        d.rate = *rate;
        d.remarks << QStringLiteral("%1：%2配額外加徵%3，條件：%4；未計算（未選配額已用完）")
                         .arg(kind, title, Percent(*rate), m.quota);
    } else {
        d.computed = true;
        d.rate = *rate;
        d.companyRate = firm != nullptr;
        d.remarks << QStringLiteral("%1%2：%3").arg(kind, Percent(*rate), title);
        if (d.quotaDependent) d.remarks << QStringLiteral("按配額已用完計算（%1）").arg(m.quota);
    }
    if (firm) {
        d.remarks << QStringLiteral("按%1的公司稅率%2").arg(firm->names.value(0), Percent(firm->rate));
        if (!firm->undertaking.isEmpty())
            d.remarks
                << QStringLiteral("該公司有價格承諾（%1），符合承諾條件者不徵收").arg(firm->undertaking);
    } else {
        if (d.unknownCompany)
            d.remarks << QStringLiteral("生產商/出口商「%1」不是公告列名的公司，按其他公司稅率")
                             .arg(Shown(company));
        if (!m.firms.empty()) d.remarks << QStringLiteral("公司稅率另見商品資料");
    }
    if (d.partialScope) d.remarks << QStringLiteral("只適用於公告範圍內的商品（%1）").arg(m.partial);
    if (d.underReview)
        d.remarks << QStringLiteral("期終復審調查期間（自%1起）繼續徵收").arg(m.review.toString(Qt::ISODate));
    QStringList unconfirmed;
    if (!m.check.isEmpty()) unconfirmed << m.check;
    if (firm && !firm->check.isEmpty()) unconfirmed << firm->check;
    if (!unconfirmed.isEmpty())
        d.remarks << QStringLiteral("待核對：%1").arg(unconfirmed.join(QStringLiteral("；")));
    return d;
}

}  // namespace

QString RemedyKindName(RemedyKind kind)
{
    switch (kind) {
        case RemedyKind::AntiDumping:
            return QStringLiteral("反傾銷稅");
        case RemedyKind::Countervailing:
            return QStringLiteral("反補貼稅");
        case RemedyKind::Safeguard:
            return QStringLiteral("保障措施關稅");
    }
    return QString();
}

QString RemedyFirm::label() const
{
    return names.join(QStringLiteral(" / ")) + QLatin1Char(' ') + Percent(rate);
}

bool RemedyMeasure::reaches(const QString& code) const
{
    const QString digits = Digits(code);
    if (digits.size() < 8 || !codes.contains(digits.left(8))) return false;
    // Where customs separates the goods in scope by ten-digit lines, the other lines are out.
    const bool separated = std::any_of(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(digits.left(8)); });
    return !separated || digits.size() < 10 || lines.contains(digits.left(10));
}

bool RemedyMeasure::partialOn(const QString& code) const
{
    const QString digits = Digits(code);
    if (digits.size() >= 10 && lines.contains(digits.left(10))) return false;
    const bool separated = std::any_of(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(digits.left(8)); });
    return !partial.isEmpty() || separated;
}

bool RemedyMeasure::inForce(const QDate& date) const
{
    if (!date.isValid() || date < start) return false;
    return end.isNull() || date <= end || underReview(date);
}

bool RemedyMeasure::underReview(const QDate& date) const
{
    return !review.isNull() && date.isValid() && date >= review;
}

std::vector<RemedyDuty> RemediesFor(TariffConnection& db, const QString& code10, const QString& originName,
                                    const QString& company, const QDate& date, bool overQuota)
{
    std::vector<RemedyDuty> out;
    if (originName.isEmpty() || Digits(code10).size() < 8) return out;
    // Most lines have no measure: the line's eight digits select the rows before any is read.
    std::vector<RemedyMeasure> rows = Measures(
        db,
        QStringLiteral("select * from remedy where (origin = ? or origin = '*') and instr(codes, ?) > 0 "
                       "order by rowid"),
        {originName, Digits(code10).left(8)});
    for (RemedyMeasure& m : rows) {
        // A row for every origin serves only the origins the measure does not name with a row of their own.
        if (m.origin == QLatin1String("*") &&
            std::any_of(rows.begin(), rows.end(),
                        [&](const RemedyMeasure& x) { return x.id == m.id && x.origin == originName; }))
            continue;
        if (!m.reaches(code10) || !m.inForce(date)) continue;
        LoadFirms(db, m);
        out.push_back(Apply(m, code10, company, date, overQuota));
    }
    return out;
}

std::vector<RemedyMeasure> RemediesOnLine(TariffConnection& db, const QString& code10)
{
    std::vector<RemedyMeasure> out;
    for (RemedyMeasure& m : Measures(db, QStringLiteral("select * from remedy order by rowid")))
        if (m.reaches(code10)) {
            LoadFirms(db, m);
            out.push_back(std::move(m));
        }
    return out;
}

}  // namespace zy

namespace zy {

QString RemediesOnLineText(const std::vector<RemedyMeasure>& measures)
{
    if (measures.empty()) return {};
    const QString crLf = QStringLiteral("\r\n");
    QString out = QStringLiteral("貿易救濟措施（進口時另徵，按原產地、生產商和申報日期適用）：") + crLf;
    for (size_t i = 0; i < measures.size();) {
        // One measure's rows, one per origin: origins of the same rate together.
        size_t end = i;
        while (end < measures.size() && measures[end].id == measures[i].id) ++end;
        const RemedyMeasure& m = measures[i];
        QStringList byRate;
        std::vector<bool> done(end - i, false);
        for (size_t a = i; a < end; ++a) {
            if (done[a - i]) continue;
            QStringList origins;
            for (size_t b = a; b < end; ++b)
                if (!done[b - i] && measures[b].rate == measures[a].rate) {
                    done[b - i] = true;
                    origins << (measures[b].origin == QLatin1String("*") ? QStringLiteral("其他原產地")
                                                                         : measures[b].origin);
                }
            const QString shown = origins.size() > 6
                                      ? origins.mid(0, 5).join(QStringLiteral("、")) +
                                            QStringLiteral("等%1個國家（地區）").arg(origins.size())
                                      : origins.join(QStringLiteral("、"));
            byRate << shown + QLatin1Char(' ') +
                          (measures[a].rate ? Percent(*measures[a].rate) : QStringLiteral("稅率未收錄"));
        }
        QString dates = QStringLiteral("自") + m.start.toString(Qt::ISODate) +
                        (m.end.isValid() ? QStringLiteral("至") + m.end.toString(Qt::ISODate) : QString());
        if (m.review.isValid())
            dates +=
                QStringLiteral("，期終復審自%1起（復審期間繼續徵收）").arg(m.review.toString(Qt::ISODate));
        out += QStringLiteral("    ") + RemedyKindName(m.kind) + QLatin1Char(' ') + m.name +
               QStringLiteral("（") + m.announcement + QStringLiteral("）：") +
               byRate.join(QStringLiteral("；")) + QStringLiteral("；") + dates;
        if (!m.quota.isEmpty()) out += QStringLiteral("；條件：") + m.quota;
        if (!m.partial.isEmpty()) out += QStringLiteral("；不含：") + m.partial;
        if (!m.firms.empty()) {
            QStringList firms;
            for (const RemedyFirm& f : m.firms) firms << f.label();
            out += QStringLiteral("；公司稅率：") + firms.join(QStringLiteral("、"));
        }
        if (!m.check.isEmpty()) out += QStringLiteral("；待核對：") + m.check;
        out += crLf;
        i = end;
    }
    return out;
}

}  // namespace zy
