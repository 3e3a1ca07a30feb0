#include "zytool.h"

#include "batch/batch_audit.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zytool {

int Batch(Context& ctx, QStringList args)
{
    const QString usage =
        QStringLiteral("usage: batch --input FILE [--trade TEXT] [--export] [--special-zone] [--no-tax]");
    bool bad = false;
    const std::optional<QString> input = TakeOption(args, QStringLiteral("--input"), &bad);
    const QString trade =
        TakeOption(args, QStringLiteral("--trade"), &bad).value_or(QStringLiteral("0110一般貿易"));
    const bool exporting = TakeFlag(args, QStringLiteral("--export"));
    const bool specialZone = TakeFlag(args, QStringLiteral("--special-zone"));
    const bool noTax = TakeFlag(args, QStringLiteral("--no-tax"));
    if (bad || !input || input->isEmpty() || !args.isEmpty()) return Usage(usage);
    if (!ctx.openDatabase()) return kUsage;

    zy::BatchOptions options;
    options.inputFile = QFileInfo(*input).absoluteFilePath();
    options.tradeMode = trade;
    options.specialZone = specialZone;
    options.importing = !exporting;
    options.simulateTax = !noTax;
    options.viewResult = false;
    ctx.records.displaySettings.text.color = ctx.reportColor;

    zy::QueryCursor categoryList;
    try {
        categoryList = ctx.db.query(QStringLiteral("select * from list8"));
    } catch (const zy::DbError& e) {
        ctx.desktop.message(zy::kAppTitle, e.description(), zy::MessageIcon::None);
    }
    zy::BatchAudit run(ctx.db, ctx.records.displaySettings, ctx.desktop, categoryList, ctx.folder);
    run.hooks.askOptions = [&options] { return options; };
    run.toolPath = QCoreApplication::applicationFilePath();
    run.hooks.showReport = [](const QString& text, std::uint32_t) { Print(text + QStringLiteral("\r\n")); };
    // A script must be able to tell a run that stopped from one that completed.
    if (!run.RunBatchAudit()) return kIncomplete;
    // So does one whose rows were not all done.
    if (const int refused = int(run.lastCounts().refusedRows.size()); refused > 0) {
        Print(QStringLiteral("%1 列被拒收，沒有審核。\r\n").arg(refused));
        return kIncomplete;
    }
    return kOk;
}

}  // namespace zytool
