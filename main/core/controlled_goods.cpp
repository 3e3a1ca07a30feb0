#include "core/controlled_goods.h"

#include <QJsonArray>

#include <algorithm>

namespace zy {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("    ");

bool HasTables(TariffConnection& db)
{
    // One lookup per connection: databases built before these tables have none of them.
    return !db.lookup(
                  QStringLiteral("select name from sqlite_master where type = 'table' and name = 'decision'"))
                .atEnd();
}

void AppendLine(QString& out, const QString& text)
{
    out += text + kCrLf;
}

// The names of one list, the first ones and the count when there are many.
void AppendNames(QString& out, const QStringList& names)
{
    const qsizetype shown = names.size() > kAuditListedEntries ? kAuditListedEntries - 2 : names.size();
    for (qsizetype i = 0; i < shown; ++i) AppendLine(out, kIndent + names[i]);
    if (shown < names.size())
        AppendLine(out, kIndent + QStringLiteral("……等共%1項，完整清單見商品資料").arg(names.size()));
}

}  // namespace

ControlledGoods ReadControlledGoods(TariffConnection& db, const QString& code)
{
    ControlledGoods goods;
    if (code.size() != 10 || !HasTables(db)) return goods;
    for (QueryCursor c = db.query(
             QStringLiteral(
                 "select name, techdesc, category, regime, licence, source from dualitem where code = ? "
                 "order by rowid"),
             {code});
         !c.atEnd(); c.next())
        goods.dualUse.push_back({c.text(QStringLiteral("name")), c.text(QStringLiteral("techdesc")),
                                 c.text(QStringLiteral("category")), c.text(QStringLiteral("regime")),
                                 c.text(QStringLiteral("licence")), c.text(QStringLiteral("source"))});
    for (QueryCursor c = db.query(
             QStringLiteral("select name, category, source from precursor where code = ? order by rowid"),
             {code});
         !c.atEnd(); c.next())
        goods.precursors.push_back({c.text(QStringLiteral("name")), c.text(QStringLiteral("category")),
                                    c.text(QStringLiteral("source"))});
    // Decisions of the heading, by subheading; the line's own first.
    for (QueryCursor c =
             db.query(QStringLiteral("select * from decision where substr(code, 1, 4) = ? order by code, id"),
                      {code.left(4)});
         !c.atEnd(); c.next()) {
        ClassificationDecision d{
            c.text(QStringLiteral("id")),           c.text(QStringLiteral("code")),
            c.text(QStringLiteral("name")),         c.text(QStringLiteral("description")),
            c.text(QStringLiteral("reasoning")),    c.text(QStringLiteral("rules")),
            c.text(QStringLiteral("announcement")), c.text(QStringLiteral("date"))};
        d.onLine = !d.code.isEmpty() && code.startsWith(d.code);
        goods.decisions.push_back(d);
    }
    std::stable_partition(goods.decisions.begin(), goods.decisions.end(),
                          [](const ClassificationDecision& d) { return d.onLine; });
    return goods;
}

int ControlledEntryCount(TariffConnection& db, const QString& code)
{
    if (code.size() < 4 || !HasTables(db)) return 0;
    const QVariantList prefix{code + QLatin1Char('%')};
    const QueryCursor c =
        db.query(QStringLiteral("select (select count(*) from dualitem where code like ?) + "
                                "(select count(*) from precursor where code like ?) as n"),
                 {prefix.first(), prefix.first()});
    return c.atEnd() ? 0 : static_cast<int>(c.number(QStringLiteral("n")));
}

QString ControlledGoodsAuditText(const ControlledGoods& goods)
{
    QString out;
    if (!goods.dualUse.empty()) {
        QStringList names;
        for (const DualUseEntry& e : goods.dualUse) names << e.name;
        const QString licence = goods.dualUse.front().licence.isEmpty() ? QStringLiteral("許可證")
                                                                        : goods.dualUse.front().licence;
        AppendLine(out, QStringLiteral("兩用物項管制目錄所列："));
        AppendNames(out, names);
        AppendLine(out, QStringLiteral("僅上列貨物需辦理") + licence +
                            QStringLiteral(
                                "；本稅號下的其他貨物不在目錄之列。是否需要許可，以主管部門的認定為準。"));
        out += kCrLf;
    }
    if (!goods.precursors.empty()) {
        QStringList names;
        for (const PrecursorEntry& e : goods.precursors) names << e.name;
        AppendLine(out, QStringLiteral("易製毒化學品目錄所列："));
        AppendNames(out, names);
        AppendLine(out,
                   QStringLiteral("僅上列化學品需辦理易製毒化學品進出口許可；本稅號下的其他貨物不在目錄之列。"
                                  "是否需要許可，以主管部門的認定為準。"));
        out += kCrLf;
    }
    return out;
}

QString ControlledGoodsSheetText(const ControlledGoods& goods)
{
    QString out;
    if (!goods.dualUse.empty()) {
        AppendLine(
            out,
            QStringLiteral("兩用物項管制目錄所列（%1項，僅所列貨物需許可證）：").arg(goods.dualUse.size()));
        int n = 0;
        for (const DualUseEntry& e : goods.dualUse) {
            AppendLine(out, kIndent + QString::number(++n) + QStringLiteral(". ") + e.name);
            if (!e.techdesc.isEmpty())
                AppendLine(out, kIndent + kIndent + QStringLiteral("技術說明：") + e.techdesc);
            if (!e.category.isEmpty())
                AppendLine(out, kIndent + kIndent + QStringLiteral("類別：") + e.category);
            if (!e.regime.isEmpty())
                AppendLine(
                    out, kIndent + kIndent + QStringLiteral("國際機制（資料來源所標，未核對）：") + e.regime);
            if (!e.licence.isEmpty())
                AppendLine(out, kIndent + kIndent + QStringLiteral("許可：") + e.licence);
            AppendLine(out, kIndent + kIndent + QStringLiteral("來源：") + e.source);
        }
    }
    if (!goods.precursors.empty()) {
        AppendLine(out, QStringLiteral("易製毒化學品目錄所列（%1項）：").arg(goods.precursors.size()));
        int n = 0;
        for (const PrecursorEntry& e : goods.precursors) {
            AppendLine(out, kIndent + QString::number(++n) + QStringLiteral(". ") + e.name);
            AppendLine(out, kIndent + kIndent + QStringLiteral("類別：") + e.category);
            AppendLine(out, kIndent + kIndent + QStringLiteral("來源：") + e.source);
        }
    }
    if (!goods.decisions.empty()) {
        AppendLine(out, QStringLiteral("商品歸類決定（本稅號及所屬品目）："));
        for (const ClassificationDecision& d : goods.decisions) {
            AppendLine(out, kIndent + d.id + QLatin1Char(' ') + d.name + QStringLiteral("（") +
                                (d.onLine ? QStringLiteral("本稅號，") : QString()) + QStringLiteral("歸入") +
                                d.code + QStringLiteral("）"));
            AppendLine(out, kIndent + kIndent + QStringLiteral("商品描述：") + d.description);
            AppendLine(out, kIndent + kIndent + QStringLiteral("歸類理由：") + d.reasoning);
            if (!d.rules.isEmpty()) AppendLine(out, kIndent + kIndent + QStringLiteral("依據：") + d.rules);
            AppendLine(out, kIndent + kIndent + QStringLiteral("公告：") + d.announcement);
        }
    }
    if (!out.isEmpty())
        AppendLine(out, QStringLiteral("以上目錄條目與歸類決定取自公開資料，未經官方原文核對；"
                                       "是否需要許可，以主管部門的認定為準。"));
    return out;
}

QJsonObject ControlledGoodsJson(const ControlledGoods& goods)
{
    QJsonArray dual, precursors, decisions;
    for (const DualUseEntry& e : goods.dualUse)
        dual.append(QJsonObject{{QStringLiteral("name"), e.name},
                                {QStringLiteral("techdesc"), e.techdesc},
                                {QStringLiteral("category"), e.category},
                                {QStringLiteral("regime"), e.regime},
                                {QStringLiteral("licence"), e.licence},
                                {QStringLiteral("source"), e.source}});
    for (const PrecursorEntry& e : goods.precursors)
        precursors.append(QJsonObject{{QStringLiteral("name"), e.name},
                                      {QStringLiteral("category"), e.category},
                                      {QStringLiteral("source"), e.source}});
    for (const ClassificationDecision& d : goods.decisions)
        decisions.append(QJsonObject{{QStringLiteral("id"), d.id},
                                     {QStringLiteral("code"), d.code},
                                     {QStringLiteral("name"), d.name},
                                     {QStringLiteral("description"), d.description},
                                     {QStringLiteral("reasoning"), d.reasoning},
                                     {QStringLiteral("rules"), d.rules},
                                     {QStringLiteral("announcement"), d.announcement},
                                     {QStringLiteral("date"), d.date},
                                     {QStringLiteral("onLine"), d.onLine}});
    return QJsonObject{{QStringLiteral("dualUse"), dual},
                       {QStringLiteral("precursors"), precursors},
                       {QStringLiteral("decisions"), decisions}};
}

}  // namespace zy
