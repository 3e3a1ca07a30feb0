// zytool rebate [--code C] [--name N]: the export rebate grid's rows as tab-separated text.

#include "zytool.h"

#include "rebate/rebate_query.h"

namespace zytool {

int Rebate(Context& ctx, QStringList args)
{
    bool bad = false;
    const QString code = TakeOption(args, QStringLiteral("--code"), &bad).value_or(QString());
    const QString name = TakeOption(args, QStringLiteral("--name"), &bad).value_or(QString());
    if (bad || !args.isEmpty()) return Usage(QStringLiteral("usage: rebate [--code C] [--name N]"));
    if (!ctx.openDatabase()) return kUsage;
    zy::BoundQueryGrid grid;
    grid.openFile(ctx.dbPath);
    // Both empty once cleaned: no query, nothing printed. A failed query printed its message.
    const zy::RebateOutcome outcome = zy::RunRebateQuery(grid, ctx.desktop, code, name);
    if (outcome == zy::RebateOutcome::Refreshed || outcome == zy::RebateOutcome::Unchanged)
        Print(grid.tabSeparated());
    return kOk;
}

}  // namespace zytool
