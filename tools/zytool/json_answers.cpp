#include "json_answers.h"

#include "audit/audit_engine.h"
#include "codequery/code_search.h"
#include "core/bound_query_grid.h"
#include "core/program_version.h"
#include "rebate/rebate_query.h"
#include "sheet/commodity_sheet.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zytool {

void EngineContext::reset()
{
    records = zy::Records{};
    desktop.messages.clear();
    desktop.statusTexts.clear();
}

zy::TaxEngine& EngineContext::taxEngine()
{
    if (!taxEngine_) taxEngine_ = std::make_unique<zy::TaxEngine>(db, records, desktop);
    return *taxEngine_;
}

QByteArray JsonText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QJsonArray MessagesJson(const zy::RecordingDesktop& desktop)
{
    QJsonArray messages;
    for (const zy::RecordedMessage& m : desktop.messages)
        messages.append(QJsonObject{{QStringLiteral("title"), m.title}, {QStringLiteral("text"), m.text}});
    return messages;
}

const zy::AuditResult& RunAudit(EngineContext& ctx, const AuditParams& p)
{
    ctx.records.displaySettings.text.color = ctx.reportColor;
    try {
        zy::QueryCursor categoryList = ctx.db.query(QStringLiteral("select * from list8"));
        zy::AuditEngine engine(ctx.db, ctx.records, ctx.desktop, categoryList);
        engine.AuditCode(p.code, p.trade, !p.used, !p.exporting, !p.otherArea, p.origin);
    } catch (const zy::DbError& e) {
        // The catalogue list could not be read: the program would start without it and fail later.
        ctx.desktop.message(zy::kAppTitle, e.description(), zy::MessageIcon::None);
    }
    return ctx.records.auditResult;
}

QJsonObject AuditAnswer(EngineContext& ctx, const AuditParams& p)
{
    const zy::AuditResult& r = RunAudit(ctx, p);
    return QJsonObject{
        {QStringLiteral("reportText"), r.reportText},
        {QStringLiteral("reportColor"), static_cast<qint64>(r.reportColor)},
        {QStringLiteral("noteCcc"), r.noteCcc},
        {QStringLiteral("noteUsedMachinery"), r.noteUsedMachinery},
        {QStringLiteral("noteCccNotInspected"), r.noteCccNotInspected},
        {QStringLiteral("messages"), MessagesJson(ctx.desktop)},
    };
}

TaxRun RunTax(EngineContext& ctx, const TaxParams& p)
{
    zy::TaxEngine& engine = ctx.taxEngine();
    engine.setToday(p.declarationDate.value_or(QDate()));
    engine.ComputeTax(p.code, p.quantity, p.unitValue, p.origin, !p.exporting, p.quantity2);
    return TaxRun{ctx.records.taxResult, ctx.records.documentLists.notesText, engine.lastExcise().totalNote};
}

QJsonObject TaxAnswer(EngineContext& ctx, const TaxParams& p)
{
    const TaxRun run = RunTax(ctx, p);
    const zy::TaxResult& r = run.result;
    QJsonObject out{
        {QStringLiteral("duty"), r.duty},
        {QStringLiteral("vat"), r.vat},
        {QStringLiteral("excise"), r.excise},
        {QStringLiteral("dutyRate"), r.dutyRate},
        {QStringLiteral("vatRate"), r.vatRate},
        {QStringLiteral("exciseRate"), r.exciseRate},
        {QStringLiteral("notesText"), run.notesText},
    };
    if (!run.exciseNote.isEmpty()) out.insert(QStringLiteral("exciseIncomplete"), true);
    out.insert(QStringLiteral("messages"), MessagesJson(ctx.desktop));
    return out;
}

QJsonObject CalcAnswer(EngineContext& ctx, const zy::TaxCalcInput& in)
{
    zy::TaxEngine& engine = ctx.taxEngine();
    engine.setToday(QDate());
    const zy::TaxCalcOutcome outcome = engine.CalculateTax(in);
    if (!outcome.ok()) ctx.desktop.message(zy::kAppTitle, outcome.error, zy::MessageIcon::None);
    return QJsonObject{
        {QStringLiteral("reportText"), outcome.ok() ? outcome.reportText : QString()},
        {QStringLiteral("messages"), MessagesJson(ctx.desktop)},
    };
}

namespace {

QJsonObject GridJson(const zy::BoundQueryGrid& grid, const zy::RecordingDesktop& desktop)
{
    QJsonArray columns;
    for (int c = 0; c < grid.columnCount(); ++c)
        columns.append(grid.headerData(c, Qt::Horizontal).toString());
    QJsonArray rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QJsonArray row;
        for (int c = 0; c < grid.columnCount(); ++c)
            row.append(zy::BoundQueryGrid::DisplayText(grid.rows().cell(r, c)));
        rows.append(row);
    }
    return QJsonObject{{QStringLiteral("columns"), columns},
                       {QStringLiteral("rows"), rows},
                       {QStringLiteral("messages"), MessagesJson(desktop)}};
}

}  // namespace

std::optional<GridAnswer> SearchAnswer(EngineContext& ctx, const QString& text, bool classTable)
{
    zy::BoundQueryGrid grid;
    grid.openFile(ctx.dbPath);
    const zy::SearchOutcome outcome =
        zy::SearchCodes(grid, ctx.desktop, text, classTable ? zy::SearchTable::Class1 : zy::SearchTable::Zy);
    if (outcome == zy::SearchOutcome::NothingToSearch) return std::nullopt;
    return GridAnswer{GridJson(grid, ctx.desktop), outcome == zy::SearchOutcome::Failed};
}

std::optional<GridAnswer> RebateAnswer(EngineContext& ctx, const QString& code, const QString& name)
{
    zy::BoundQueryGrid grid;
    grid.openFile(ctx.dbPath);
    const zy::RebateOutcome outcome = zy::RunRebateQuery(grid, ctx.desktop, code, name);
    if (outcome == zy::RebateOutcome::NothingToQuery) return std::nullopt;
    return GridAnswer{GridJson(grid, ctx.desktop), outcome == zy::RebateOutcome::Failed};
}

QJsonObject SheetAnswer(EngineContext& ctx, const QString& code, const QString& origin)
{
    const std::optional<zy::CommoditySheet> sheet =
        zy::SheetEngine(ctx.db, ctx.desktop).ReadCommoditySheet(code, origin);
    QJsonObject out =
        sheet ? zy::CommoditySheetJson(*sheet) : QJsonObject{{QStringLiteral("lines"), QJsonArray()}};
    out.insert(QStringLiteral("messages"), MessagesJson(ctx.desktop));
    return out;
}

QJsonObject HealthAnswer(EngineContext& ctx)
{
    QJsonObject out{{QStringLiteral("version"), QString::fromLatin1(zy::kVersionText)},
                    {QStringLiteral("tariffEdition"), QJsonValue()},
                    {QStringLiteral("databaseBuilt"), QJsonValue()}};
    try {
        zy::QueryCursor meta = ctx.db.query(
            QStringLiteral("select key, value from meta where key in ('vintage', 'build_time')"));
        for (int r = 0; r < meta.rowCount(); ++r) {
            const QString key = meta.cell(r, 0).toString();
            out.insert(key == QLatin1String("vintage") ? QStringLiteral("tariffEdition")
                                                       : QStringLiteral("databaseBuilt"),
                       meta.cell(r, 1).toString());
        }
    } catch (const zy::DbError& e) {
        ctx.desktop.message(zy::kAppTitle, e.description(), zy::MessageIcon::None);
    }
    out.insert(QStringLiteral("messages"), MessagesJson(ctx.desktop));
    return out;
}

}  // namespace zytool
