#include "json_answers.h"

#include "audit/audit_engine.h"
#include "codequery/code_search.h"
#include "core/bound_query_grid.h"
#include "core/origin_resolver.h"
#include "core/program_version.h"
#include "rebate/rebate_query.h"
#include "sheet/commodity_sheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace zytool {

void EngineContext::reset()
{
    records = zy::Records{};
    desktop.messages.clear();
    desktop.statusTexts.clear();
}

zy::TaxEngine& EngineContext::taxEngine()
{
    if (!taxEngine_) taxEngine_ = std::make_unique<zy::TaxEngine>(db, desktop);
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

zy::AuditReport RunAudit(EngineContext& ctx, const AuditParams& p)
{
    ctx.records.displaySettings.text.color = ctx.reportColor;
    zy::AuditReport report;
    try {
        zy::QueryCursor categoryList = ctx.db.query(QStringLiteral("select * from list8"));
        zy::AuditChoices choices;
        choices.tradeMode = p.trade;
        choices.isNew = !p.used;
        choices.importing = !p.exporting;
        choices.specialZone = !p.otherArea;
        choices.origin = p.origin;
        report = zy::AuditEngine(ctx.db, categoryList).AuditCode(p.code, choices, ctx.reportColor);
        zy::ShowMessages(ctx.desktop, report.messages);
    } catch (const zy::DbError& e) {
        // The catalogue list could not be read: the program would start without it and fail later.
        ctx.desktop.message(zy::kAppTitle, e.description(), zy::MessageIcon::None);
    }
    return report;
}

QString OriginUsed(EngineContext& ctx, const QString& origin)
{
    try {
        return zy::ResolveOrigin(ctx.db, origin).country;
    } catch (const zy::DbError&) {
        return QString();  // the run itself tells the fault
    }
}

QJsonObject AuditAnswer(EngineContext& ctx, const AuditParams& p)
{
    const zy::AuditReport r = RunAudit(ctx, p);
    return QJsonObject{
        {QStringLiteral("originGiven"), p.origin},
        {QStringLiteral("originUsed"), OriginUsed(ctx, p.origin)},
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
    zy::TaxQuery q;
    q.code = p.code;
    q.quantity = p.quantity;
    q.quantity2 = p.quantity2;
    q.unitValue = p.unitValue;
    q.origin = p.origin;
    q.importing = !p.exporting;
    q.declarationDate = p.declarationDate.value_or(QDate());
    q.company = p.company;
    q.overQuota = p.overQuota;
    const zy::TaxOutcome out = ctx.taxEngine().ComputeTax(q);
    zy::ShowMessages(ctx.desktop, out.messages);
    TaxRun run;
    run.result = out.result;
    run.notesText = out.notesText();
    run.exciseNote = out.excise.totalNote;
    run.dutyNote = out.dutyNote;
    run.amounts = out.amounts;
    run.appliedRate = out.appliedRate;
    run.notApplied = out.notApplied;
    run.declarationDate = out.declarationDate;
    run.remedies = out.remedies;
    run.remedyDuty = out.remedyDuty;
    run.remedyRate = out.remedyRate();
    run.originGiven = out.originGiven;
    run.originUsed = out.originUsed;
    run.failed = out.failed();
    return run;
}

std::optional<QDate> ParseDeclarationDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) return std::nullopt;
    return day;
}

QJsonObject TaxAnswer(EngineContext& ctx, const TaxParams& p)
{
    const TaxRun run = RunTax(ctx, p);
    // Refused or stopped: the messages say why, and no figure passes for a result.
    if (run.failed)
        return QJsonObject{{QStringLiteral("notesText"), run.notesText},
                           {QStringLiteral("messages"), MessagesJson(ctx.desktop)}};
    const zy::TaxResult& r = run.result;
    QJsonObject out{
        {QStringLiteral("duty"), r.duty},
        {QStringLiteral("vat"), r.vat},
        {QStringLiteral("excise"), r.excise},
        {QStringLiteral("dutyRate"), r.dutyRate},
        {QStringLiteral("vatRate"), r.vatRate},
        {QStringLiteral("exciseRate"), r.exciseRate},
        {QStringLiteral("notesText"), run.notesText},
        {QStringLiteral("originGiven"), run.originGiven},
        {QStringLiteral("originUsed"), run.originUsed},
    };
    out.insert(QStringLiteral("customsValue"), run.amounts.customsValue.toDouble());
    out.insert(QStringLiteral("appliedRate"), run.appliedRate);
    if (!run.notApplied.isEmpty())
        out.insert(QStringLiteral("notApplied"), QJsonArray::fromStringList(run.notApplied));
    if (!run.exciseNote.isEmpty()) out.insert(QStringLiteral("exciseIncomplete"), true);
    if (!run.dutyNote.isEmpty()) out.insert(QStringLiteral("dutyIncomplete"), true);
    if (run.declarationDate.isValid())
        out.insert(QStringLiteral("declarationDate"), run.declarationDate.toString(Qt::ISODate));
    if (!run.remedies.empty()) {
        QJsonArray remedies;
        for (const zy::RemedyDuty& d : run.remedies)
            remedies.append(QJsonObject{{QStringLiteral("kind"), zy::RemedyKindName(d.kind)},
                                        {QStringLiteral("name"), d.name},
                                        {QStringLiteral("announcement"), d.announcement},
                                        {QStringLiteral("rate"), d.rate},
                                        {QStringLiteral("computed"), d.computed},
                                        {QStringLiteral("companyRate"), d.companyRate}});
        out.insert(QStringLiteral("remedies"), remedies);
        out.insert(QStringLiteral("remedyRate"), run.remedyRate);
        out.insert(QStringLiteral("remedyDuty"), run.remedyDuty);
    }
    out.insert(QStringLiteral("messages"), MessagesJson(ctx.desktop));
    return out;
}

QJsonObject CalcAnswer(EngineContext& ctx, const zy::TaxCalcInput& in)
{
    const zy::TaxCalcOutcome outcome = ctx.taxEngine().CalculateTax(in);
    zy::ShowMessages(ctx.desktop, outcome.messages);
    if (!outcome.ok()) ctx.desktop.message(zy::kAppTitle, outcome.error, zy::MessageIcon::None);
    QJsonObject answer{
        {QStringLiteral("originGiven"), in.origin},
        {QStringLiteral("originUsed"), outcome.tax.originUsed},
        {QStringLiteral("reportText"), outcome.ok() ? outcome.reportText : QString()},
        {QStringLiteral("messages"), MessagesJson(ctx.desktop)},
    };
    // The sums as figures, when the computation gave them.
    if (outcome.ok() && outcome.tax.computed) {
        const zy::TaxAmounts& a = outcome.tax.amounts;
        answer.insert(QStringLiteral("customsValue"), a.customsValue.toDouble());
        answer.insert(QStringLiteral("duty"), a.duty.toDouble());
        answer.insert(QStringLiteral("vat"), a.vat.toDouble());
        answer.insert(QStringLiteral("excise"), a.excise.toDouble());
        if (!outcome.tax.dutyNote.isEmpty()) answer.insert(QStringLiteral("dutyIncomplete"), true);
        if (outcome.tax.excise.incomplete()) answer.insert(QStringLiteral("exciseIncomplete"), true);
    }
    return answer;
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
    zy::SheetEngine engine(ctx.db, ctx.desktop);
    const std::optional<zy::CommoditySheet> sheet = engine.ReadCommoditySheet(code, origin);
    zy::ShowMessages(ctx.desktop, engine.messages());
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
