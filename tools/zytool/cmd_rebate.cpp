// zytool rebate [--code C] [--name N] [--json]: the export rebate grid's rows as tab-separated text
// or as JSON.

#include "zytool.h"

#include "rebate/rebate_query.h"

namespace zytool {

int Rebate(Context& ctx, QStringList args)
{
    bool bad = false;
    const QString code = TakeOption(args, QStringLiteral("--code"), &bad).value_or(QString());
    const QString name = TakeOption(args, QStringLiteral("--name"), &bad).value_or(QString());
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (bad || !args.isEmpty()) return Usage(QStringLiteral("usage: rebate [--code C] [--name N] [--json]"));
    if (!ctx.openDatabase()) return kUsage;
    // Both empty once cleaned: no query, nothing printed. A failed query printed its message.
    if (json) {
        const std::optional<GridAnswer> answer = RebateAnswer(ctx, code, name);
        if (answer && !answer->failed) PrintJson(answer->object);
        return kOk;
    }
    zy::BoundQueryGrid grid;
    grid.openFile(ctx.dbPath);
    const zy::RebateOutcome outcome = zy::RunRebateQuery(grid, ctx.desktop, code, name);
    if (outcome == zy::RebateOutcome::Refreshed || outcome == zy::RebateOutcome::Unchanged)
        Print(grid.tabSeparated());
    return kOk;
}

}  // namespace zytool
