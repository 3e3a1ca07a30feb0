#include "sheet/commodity_sheet.h"

#include "core/origin_resolver.h"
#include "core/records.h"
#include "core/tariff_lines.h"
#include "core/text_util.h"
#include "tax/origin_rates.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace zy {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("    ");
const QString kNone = QStringLiteral("無");

QString Percent(double rate)
{
    return FormatNumber(rate) + QLatin1Char('%');
}

QString OptionalPercent(const std::optional<double>& rate)
{
    return rate ? Percent(*rate) : kNone;
}

std::optional<double> OptionalNumber(const QueryCursor& row, const QString& column)
{
    if (row.isNull(column)) return std::nullopt;
    return row.number(column);
}

}  // namespace

std::optional<double> SheetLine::lowestAgreementRate() const
{
    if (agreements.empty()) return std::nullopt;
    return agreements.front().rate;  // kept lowest first
}

QStringList SheetLine::lowestPartners() const
{
    QStringList partners;
    for (const PartnerRate& a : agreements)
        if (a.rate == agreements.front().rate) partners << a.partner;
    return partners;
}

QString SheetCodeLengthMessage()
{
    return QStringLiteral("請輸入8位或10位商品編碼！");
}

QString SheetNotFoundMessage(const QString& code)
{
    return QStringLiteral("沒有找到商品編碼") + code + QStringLiteral("！");
}

bool SheetEngine::HasSheetTables()
{
    return HasTable(QStringLiteral("lineinfo"));
}

bool SheetEngine::HasTable(const QString& name)
{
    const QueryCursor c = db_.query(
        QStringLiteral("select name from sqlite_master where type = 'table' and lower(name) = ?"), {name});
    return !c.atEnd();
}

std::optional<CommoditySheet> SheetEngine::ReadCommoditySheet(const QString& codeText, const QString& origin,
                                                              const QDate& date)
{
    messages_.clear();
    CommoditySheet sheet;
    sheet.date = date.isValid() ? date : desktop_.now().date();
    sheet.code = CleanCode(codeText);
    sheet.origin = origin.trimmed();
    if (sheet.code.size() != 8 && sheet.code.size() != 10) {
        messages_ << EngineMessage{kAppTitle, SheetCodeLengthMessage(), MessageIcon::Information};
        return std::nullopt;
    }
    try {
        const QString columns = QStringLiteral(
            "codehs, code_s, name, low_rate, HIGH_RATE, TAX_RATE, reg_rate, out_rate, addmark, unit_1, "
            "control_ma");
        const QueryCursor rows =
            FindTariffLines(db_, sheet.code, sheet.code.size() == 10 ? LineMatch::Exact : LineMatch::Heading8,
                            columns, 0, QStringLiteral("code_s"));
        if (rows.atEnd()) {
            messages_ << EngineMessage{kAppTitle, SheetNotFoundMessage(sheet.code), MessageIcon::Information};
            return std::nullopt;
        }
        const bool sheetTables = HasSheetTables();
        sheet.sheetTablesMissing = !sheetTables;
        AgreementRates agreements(db_);
        // doubletax keeps its thresholds in US dollars at the tax engine's yuan per dollar.
        sheet.usdRate = agreements.usdRate();
        // The rates read the country the origin names, however it was written.
        const QString country = sheet.origin.isEmpty() ? QString() : CountryUsed(db_, sheet.origin);
        for (QueryCursor row = rows; !row.atEnd(); row.next()) {
            sheet.lines.push_back(ReadLine(row, sheetTables));
            if (!sheet.origin.isEmpty()) {
                SheetLine& line = sheet.lines.back();
                OriginRates rates = RatesForOrigin(agreements, line.code, country, sheet.date);
                line.originRates = std::move(rates.agreements);
                line.extraDuties = std::move(rates.extraDuties);
            }
        }
    } catch (const DbError& e) {
        messages_ << EngineMessage{kAppTitle, e.description(), MessageIcon::Critical};
        return std::nullopt;
    }
    return sheet;
}

SheetLine SheetEngine::ReadLine(const QueryCursor& zy, bool sheetTables)
{
    SheetLine line;
    line.code = zy.text(QStringLiteral("codehs")) + zy.text(QStringLiteral("code_s"));
    line.name = zy.text(QStringLiteral("name"));
    line.unit1 = zy.text(QStringLiteral("unit_1"));
    line.mfnRate = zy.number(QStringLiteral("low_rate"));
    line.generalRate = zy.number(QStringLiteral("HIGH_RATE"));
    line.vatRate = zy.number(QStringLiteral("TAX_RATE"));
    line.exciseRate = zy.numberOr(QStringLiteral("reg_rate"), 0);
    line.exportRate = zy.number(QStringLiteral("out_rate"));
    const QString marks = zy.text(QStringLiteral("addmark"));
    // The rate-family tables key on the code's beginning, as the tax engine reads them.
    const QVariantList prefix{line.code + QLatin1Char('%')};
    const QVariantList key{line.code};

    if (marks.contains(QLatin1Char('W'))) {
        const QueryCursor t =
            db_.query(QStringLiteral("select lowrate from temptax where codehs like ?"), prefix);
        if (!t.atEnd()) line.temporaryRate = t.number(QStringLiteral("lowrate"));
    }
    // A database older than the unit column reads the amounts per unit.
    const auto unitOf = [](const QueryCursor& t) {
        return t.columnIndex(QStringLiteral("unit")) >= 0 ? t.text(QStringLiteral("unit")) : QString();
    };
    if (marks.contains(QLatin1Char('V'))) {
        const QueryCursor t =
            db_.query(QStringLiteral("select * from numbertax where codehs like ?"), prefix);
        if (!t.atEnd())
            line.specificDuty = SpecificDuty{t.number(QStringLiteral("lowtax")),
                                             t.number(QStringLiteral("hightax")), unitOf(t)};
    }
    if (marks.contains(QLatin1Char('v'))) {
        const QueryCursor t =
            db_.query(QStringLiteral("select * from doubletax where codehs like ?"), prefix);
        if (!t.atEnd())
            line.compoundDuty = CompoundDuty{
                t.number(QStringLiteral("price")),       t.number(QStringLiteral("lowrate")),
                t.number(QStringLiteral("lowoverrate")), t.number(QStringLiteral("lowtax")),
                t.number(QStringLiteral("highrate")),    t.number(QStringLiteral("highoverrate")),
                t.number(QStringLiteral("hightax")),     unitOf(t)};
    }
    if (HasTable(QStringLiteral("lostrate"))) {
        const QueryCursor t =
            db_.query(QStringLiteral("select note from lostrate where code = ? and kind = 'general'"), key);
        if (!t.atEnd()) line.generalRateLost = t.text(QStringLiteral("note"));
    }
    {
        const QueryCursor t = db_.query(QStringLiteral("select xf from cm2003 where codehs = ?"), key);
        if (!t.atEnd() && t.numberOr(QStringLiteral("xf"), 0) > 0)
            line.exciseAmount = t.number(QStringLiteral("xf"));
    }
    line.excise = LookupExcise(db_, line.code);
    if (!sheetTables) return line;

    {
        const QueryCursor t = db_.query(
            QStringLiteral("select unit_2, outtemp, rebate, remark from lineinfo where code = ?"), key);
        if (!t.atEnd()) {
            line.unit2 = t.text(QStringLiteral("unit_2"));
            line.exportTemporaryRate = OptionalNumber(t, QStringLiteral("outtemp"));
            line.rebate = t.text(QStringLiteral("rebate"));
            line.remark = t.text(QStringLiteral("remark"));
        }
    }
    for (QueryCursor t = db_.query(QStringLiteral("select partner, rate from agreerate where code = ?"), key);
         !t.atEnd(); t.next())
        line.agreements.push_back({t.text(QStringLiteral("partner")), t.number(QStringLiteral("rate"))});
    // Lowest first; partners with equal rates keep the tariff's order.
    std::stable_sort(line.agreements.begin(), line.agreements.end(),
                     [](const PartnerRate& a, const PartnerRate& b) { return a.rate < b.rate; });
    for (QueryCursor t = db_.query(QStringLiteral("select partner, txt from agreetext where code = ?"), key);
         !t.atEnd(); t.next())
        line.agreementTexts.push_back({t.text(QStringLiteral("partner")), t.text(QStringLiteral("txt"))});
    for (QueryCursor t =
             db_.query(QStringLiteral("select element from elements where code = ? order by item"), key);
         !t.atEnd(); t.next())
        line.elements << t.text(QStringLiteral("element"));
    line.controlsRead = ReadControls(line.code, zy.text(QStringLiteral("control_ma")), line.controls);
    line.controlled = ReadControlledGoods(db_, line.code);
    line.remedies = RemediesOnLine(db_, line.code);
    return line;
}

bool SheetEngine::ReadControls(const QString& code, const QString& letters, std::vector<LineControl>& out)
{
    const QueryCursor tables =
        db_.query(QStringLiteral("select count(*) as n from sqlite_master where type = 'table' and "
                                 "lower(name) in ('letter', 'inspcode', "
                                 "'lineinsp')"));
    if (tables.number(QStringLiteral("n")) < 3) return false;
    if (db_.query(QStringLiteral("select code from letter limit 1")).atEnd()) return false;
    // Codes differ by case; the database compares without it, so they are matched here.
    auto named = [&](const QString& kind, const QString& table, const QString& codes) {
        QueryCursor rows =
            db_.query(QStringLiteral("select code, name, side from %1 order by rowid").arg(table));
        for (const QChar c : codes) {
            LineControl entry{kind, QString(c), QString(), QString()};
            for (rows.first(); !rows.atEnd(); rows.next())
                if (rows.text(QStringLiteral("code")) == entry.code) {
                    entry.name = rows.text(QStringLiteral("name"));
                    entry.side = rows.text(QStringLiteral("side"));
                    break;
                }
            out.push_back(entry);
        }
    };
    named(QStringLiteral("supervision"), QStringLiteral("letter"), letters);
    const QueryCursor insp = db_.query(QStringLiteral("select insp from lineinsp where code = ?"), {code});
    named(QStringLiteral("inspection"), QStringLiteral("inspcode"),
          insp.atEnd() ? QString() : insp.text(QStringLiteral("insp")));
    return true;
}

double LowestOriginRate(const SheetLine& line)
{
    double lowest = line.mfnRate;
    if (line.temporaryRate) lowest = std::min(lowest, *line.temporaryRate);
    for (const AgreementRate& a : line.originRates)
        if (a.kind == AgreementRate::Kind::AdValorem) lowest = std::min(lowest, a.rate);
    for (const ExtraDuty& d : line.extraDuties)
        if (!d.check) lowest += d.rate;
    return lowest;
}

QString DeclarationTemplate(const SheetLine& line)
{
    return line.elements.join(QLatin1Char('|'));
}

namespace {

void AppendLine(QString& out, const QString& text)
{
    out += text + kCrLf;
}

// "每平方米", or "每單位" when the database does not name the unit.
QString PerUnit(const QString& unit)
{
    return QStringLiteral("每") + (unit.isEmpty() ? QStringLiteral("單位") : unit);
}

// The tariff's amount is per the unit of the excise rule when the rule states the same amount,
// per the legal unit when the rule's amount converted to it gives the tariff's (beer: the law's
// yuan per tonne, the tariff's per litre, rounded to 4 places).
QString ExciseAmountPer(const SheetLine& l)
{
    if (!l.excise || !l.exciseAmount) return PerUnit(QString());
    const ExciseRule& e = *l.excise;
    if (e.amount == *l.exciseAmount) return PerUnit(e.unit);
    if (e.factor && std::abs(e.amount * *e.factor - *l.exciseAmount) < 0.00005) return PerUnit(l.unit1);
    return PerUnit(QString());
}

QString LostRate(const QString& why)
{
    return QStringLiteral("不詳（") + why + QStringLiteral("）");
}

// The supervision letters and inspection categories, each with its name and side; nothing when
// the database has no letter table.
void AppendControls(QString& out, const SheetLine& l)
{
    if (!l.controlsRead) return;
    const std::pair<QString, QString> kinds[] = {
        {QStringLiteral("supervision"), QStringLiteral("監管證件")},
        {QStringLiteral("inspection"), QStringLiteral("檢驗檢疫類別")},
    };
    for (const auto& [kind, caption] : kinds) {
        QStringList rows;
        for (const LineControl& c : l.controls)
            if (c.kind == kind)
                rows << kIndent + c.code + QLatin1Char(' ') +
                            (c.name.isEmpty()
                                 ? QStringLiteral("（代碼表未收錄）")
                                 : c.name + QStringLiteral("（") + c.side + QStringLiteral("）"));
        if (rows.isEmpty()) {
            AppendLine(out, caption + QStringLiteral("：") + kNone);
            continue;
        }
        AppendLine(out, caption + QStringLiteral("："));
        for (const QString& r : rows) AppendLine(out, r);
    }
}

void AppendOriginRates(QString& out, const SheetLine& l, const QString& origin, double usdRate)
{
    AppendLine(out, QStringLiteral("原產國（地區）%1適用的協定稅率：").arg(origin) +
                        (l.originRates.empty() ? kNone : QString()));
    for (const AgreementRate& a : l.originRates)
        AppendLine(out, kIndent + a.label + QStringLiteral("：") + a.describe(usdRate) + a.note);
    for (const ExtraDuty& d : l.extraDuties) AppendLine(out, kIndent + ExtraDutyRemark(d));
    AppendLine(out, QStringLiteral("最低從價稅率：") + Percent(LowestOriginRate(l)));
}

void AppendSheetLine(QString& out, const SheetLine& l, bool sheetTablesMissing, double usdRate)
{
    AppendLine(out, QStringLiteral("商品編碼：") + l.code);
    AppendLine(out, QStringLiteral("商品名稱：") + l.name);
    AppendLine(out, QStringLiteral("法定第一單位：") + (l.unit1.isEmpty() ? kNone : l.unit1));
    if (!sheetTablesMissing)
        AppendLine(out, QStringLiteral("法定第二單位：") + (l.unit2.isEmpty() ? kNone : l.unit2));
    AppendLine(out, QStringLiteral("最惠國稅率：") + Percent(l.mfnRate));
    AppendLine(out, QStringLiteral("暫定稅率：") + OptionalPercent(l.temporaryRate));
    // A rate the source lost is said to be unknown, never shown as the 0 it holds.
    const bool lost = !l.generalRateLost.isEmpty();
    AppendLine(out,
               QStringLiteral("普通稅率：") + (lost ? LostRate(l.generalRateLost) : Percent(l.generalRate)));
    if (const auto& s = l.specificDuty)
        AppendLine(out, QStringLiteral("從量稅：最惠國%1%2元，普通%3")
                            .arg(PerUnit(s->unit), FormatNumber(s->mfn),
                                 lost ? QStringLiteral("不詳")
                                      : PerUnit(s->unit) + FormatNumber(s->general) + QStringLiteral("元")));
    if (const auto& c = l.compoundDuty) {
        const QString per = PerUnit(c->unit);
        AppendLine(
            out, QStringLiteral("複合稅：%1完稅價格低於%2元（%3美元）時 最惠國%4、普通%5；"
                                "達到時 最惠國%6加%7元、普通%8")
                     .arg(c->unit.isEmpty() ? QStringLiteral("單位") : per,
                          FormatNumber(RoundHalfEven(c->threshold * usdRate, 2)), FormatNumber(c->threshold),
                          Percent(c->mfnBelow), lost ? QStringLiteral("不詳") : Percent(c->generalBelow),
                          Percent(c->mfnAbove), per + FormatNumber(c->mfnAmount),
                          lost ? QStringLiteral("不詳")
                               : Percent(c->generalAbove) + QStringLiteral("加") + per +
                                     FormatNumber(c->generalAmount) + QStringLiteral("元")));
    }
    AppendLine(out, QStringLiteral("增值稅率：") + Percent(l.vatRate));
    AppendLine(out,
               QStringLiteral("消費稅率：") + Percent(l.exciseRate) +
                   (l.exciseAmount
                        ? QStringLiteral("，另%1%2元").arg(ExciseAmountPer(l), FormatNumber(*l.exciseAmount))
                        : QString()));
    if (const std::optional<ExciseRule>& e = l.excise) {
        const bool none = e->levy == QLatin1String("retail") || e->levy == QLatin1String("suspended");
        AppendLine(out, QStringLiteral("進口環節消費稅：") + (none ? QStringLiteral("不徵，") : QString()) +
                            e->rule + QStringLiteral("；依據：") + e->source);
    }
    AppendLine(out, QStringLiteral("出口關稅率：") + Percent(l.exportRate));
    if (sheetTablesMissing) {
        AppendLine(out, QStringLiteral("（本資料庫沒有申報要素、協定稅率、第二單位和備註等資料）"));
        return;
    }
    AppendLine(out, QStringLiteral("出口暫定稅率：") + OptionalPercent(l.exportTemporaryRate));
    AppendLine(out, QStringLiteral("出口退稅率：") + (l.rebate.isEmpty() ? kNone : l.rebate));

    if (l.agreements.empty()) {
        AppendLine(out, QStringLiteral("協定稅率：無"));
    } else {
        AppendLine(out, QStringLiteral("協定稅率（由低到高）："));
        // One line per rate, its partners in the tariff's order.
        for (std::size_t i = 0; i < l.agreements.size();) {
            QStringList partners;
            std::size_t j = i;
            for (; j < l.agreements.size() && l.agreements[j].rate == l.agreements[i].rate; ++j)
                partners << l.agreements[j].partner;
            AppendLine(out, kIndent + Percent(l.agreements[i].rate) + QStringLiteral("：") +
                                partners.join(QStringLiteral("、")));
            i = j;
        }
        // Named in full when few; the list above names them all.
        const QStringList lowest = l.lowestPartners();
        const QString who = lowest.size() <= 3
                                ? lowest.join(QStringLiteral("、"))
                                : QStringLiteral("%1等%2個夥伴").arg(lowest.first()).arg(lowest.size());
        AppendLine(out, QStringLiteral("最低協定稅率：") + Percent(*l.lowestAgreementRate()) +
                            QStringLiteral("（") + who + QStringLiteral("）"));
    }
    if (!l.agreementTexts.empty()) {
        AppendLine(out, QStringLiteral("非從價協定稅率："));
        for (const PartnerText& t : l.agreementTexts)
            AppendLine(out, kIndent + t.partner + QStringLiteral("：") + t.text);
    }
    if (l.elements.isEmpty()) {
        AppendLine(out, QStringLiteral("申報要素：無"));
    } else {
        AppendLine(out, QStringLiteral("申報要素："));
        for (int i = 0; i < l.elements.size(); ++i)
            AppendLine(out, kIndent + QString::number(i + 1) + QStringLiteral(". ") + l.elements.at(i));
    }
    AppendLine(out, QStringLiteral("備註：") + (l.remark.isEmpty() ? kNone : l.remark));
    AppendControls(out, l);
}

QJsonValue JsonNumber(const std::optional<double>& v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

QJsonObject ExciseJson(const std::optional<ExciseRule>& e)
{
    return QJsonObject{{QStringLiteral("levy"), e->levy},
                       {QStringLiteral("rate"), e->rate},
                       {QStringLiteral("amount"), e->amount},
                       {QStringLiteral("unit"), e->unit},
                       {QStringLiteral("threshold"), JsonNumber(e->threshold)},
                       {QStringLiteral("rule"), e->rule},
                       {QStringLiteral("source"), e->source}};
}

}  // namespace

QString CommoditySheetText(const CommoditySheet& sheet)
{
    QString out;
    if (sheet.lines.size() > 1)
        AppendLine(out, QStringLiteral("商品編碼%1共%2個稅號").arg(sheet.code).arg(sheet.lines.size()));
    for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
        if (sheet.lines.size() > 1) AppendLine(out, QStringLiteral("━━━━━━━━━━━━━━━━━━━━"));
        AppendSheetLine(out, sheet.lines[i], sheet.sheetTablesMissing, sheet.usdRate);
        if (!sheet.origin.isEmpty()) AppendOriginRates(out, sheet.lines[i], sheet.origin, sheet.usdRate);
        out += ControlledGoodsSheetText(sheet.lines[i].controlled);
        out += RemediesOnLineText(sheet.lines[i].remedies);
    }
    return out;
}

QJsonObject CommoditySheetJson(const CommoditySheet& sheet)
{
    QJsonArray lines;
    for (const SheetLine& l : sheet.lines) {
        QJsonArray agreements;
        for (const PartnerRate& a : l.agreements)
            agreements.append(
                QJsonObject{{QStringLiteral("partner"), a.partner}, {QStringLiteral("rate"), a.rate}});
        QJsonArray texts;
        for (const PartnerText& t : l.agreementTexts)
            texts.append(
                QJsonObject{{QStringLiteral("partner"), t.partner}, {QStringLiteral("text"), t.text}});
        QJsonValue specific, compound;
        if (const auto& s = l.specificDuty)
            specific = QJsonObject{{QStringLiteral("mfn"), s->mfn},
                                   {QStringLiteral("general"), s->general},
                                   {QStringLiteral("unit"), s->unit}};
        if (const auto& c = l.compoundDuty)
            compound = QJsonObject{{QStringLiteral("threshold"), c->threshold},
                                   {QStringLiteral("mfnBelow"), c->mfnBelow},
                                   {QStringLiteral("mfnAbove"), c->mfnAbove},
                                   {QStringLiteral("mfnAmount"), c->mfnAmount},
                                   {QStringLiteral("generalBelow"), c->generalBelow},
                                   {QStringLiteral("generalAbove"), c->generalAbove},
                                   {QStringLiteral("generalAmount"), c->generalAmount},
                                   {QStringLiteral("unit"), c->unit}};
        QJsonArray controls;
        for (const LineControl& c : l.controls)
            controls.append(QJsonObject{{QStringLiteral("kind"), c.kind},
                                        {QStringLiteral("code"), c.code},
                                        {QStringLiteral("name"), c.name},
                                        {QStringLiteral("side"), c.side}});
        QJsonObject line{
            {QStringLiteral("code"), l.code},
            {QStringLiteral("name"), l.name},
            {QStringLiteral("unit1"), l.unit1},
            {QStringLiteral("unit2"), l.unit2},
            {QStringLiteral("mfnRate"), l.mfnRate},
            {QStringLiteral("temporaryRate"), JsonNumber(l.temporaryRate)},
            {QStringLiteral("generalRate"), l.generalRate},
            {QStringLiteral("specificDuty"), specific},
            {QStringLiteral("compoundDuty"), compound},
            {QStringLiteral("vatRate"), l.vatRate},
            {QStringLiteral("exciseRate"), l.exciseRate},
            {QStringLiteral("exciseAmount"), JsonNumber(l.exciseAmount)},
            {QStringLiteral("exportRate"), l.exportRate},
            {QStringLiteral("exportTemporaryRate"), JsonNumber(l.exportTemporaryRate)},
            {QStringLiteral("rebate"), l.rebate},
            {QStringLiteral("agreements"), agreements},
            {QStringLiteral("lowestAgreementRate"), JsonNumber(l.lowestAgreementRate())},
            {QStringLiteral("lowestPartners"), QJsonArray::fromStringList(l.lowestPartners())},
            {QStringLiteral("agreementTexts"), texts},
            {QStringLiteral("elements"), QJsonArray::fromStringList(l.elements)},
            {QStringLiteral("declarationTemplate"), DeclarationTemplate(l)},
            {QStringLiteral("remark"), l.remark},
        };
        // A general rate the source lost is no figure: null, and why.
        if (!l.generalRateLost.isEmpty()) {
            line.insert(QStringLiteral("generalRate"), QJsonValue());
            line.insert(QStringLiteral("generalRateLost"), l.generalRateLost);
        }
        // Only a database with the letter tables knows the controls.
        if (l.controlsRead) line.insert(QStringLiteral("controls"), controls);
        // Only lines with a consumption tax rule carry the key; the others read as before.
        if (l.excise) line.insert(QStringLiteral("excise"), ExciseJson(l.excise));
        // Likewise only lines with catalogue entries or decisions.
        if (!l.controlled.empty())
            line.insert(QStringLiteral("controlled"), ControlledGoodsJson(l.controlled));
        if (!l.remedies.empty()) {
            QJsonArray remedies;
            for (const RemedyMeasure& m : l.remedies)
                remedies.append(
                    QJsonObject{{QStringLiteral("kind"), RemedyKindName(m.kind)},
                                {QStringLiteral("name"), m.name},
                                {QStringLiteral("origin"), m.origin},
                                {QStringLiteral("rate"), m.rate ? QJsonValue(*m.rate) : QJsonValue()},
                                {QStringLiteral("start"), m.start.toString(Qt::ISODate)},
                                {QStringLiteral("end"),
                                 m.end.isValid() ? QJsonValue(m.end.toString(Qt::ISODate)) : QJsonValue()},
                                {QStringLiteral("announcement"), m.announcement}});
            line.insert(QStringLiteral("remedies"), remedies);
        }
        if (!sheet.origin.isEmpty()) {
            QJsonArray rates;
            for (const AgreementRate& a : l.originRates)
                rates.append(QJsonObject{{QStringLiteral("label"), a.label},
                                         {QStringLiteral("partner"), a.partner},
                                         {QStringLiteral("rate"), a.describe(sheet.usdRate)},
                                         {QStringLiteral("note"), a.note}});
            line.insert(QStringLiteral("originRates"), rates);
            line.insert(QStringLiteral("lowestOriginRate"), LowestOriginRate(l));
        }
        lines.append(line);
    }
    return QJsonObject{{QStringLiteral("code"), sheet.code},
                       {QStringLiteral("lines"), lines},
                       {QStringLiteral("sheetTablesMissing"), sheet.sheetTablesMissing}};
}

}  // namespace zy
