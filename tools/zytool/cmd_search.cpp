// zytool search TEXT [--class] [--json]: the code query grid's rows, in the grid's order, as
// tab-separated text or as JSON (the captions, then each row's cells as the grid shows them).

#include "zytool.h"

#include "codequery/code_search.h"

namespace zytool {

int Search(Context& ctx, QStringList args)
{
    const bool classTable = TakeFlag(args, QStringLiteral("--class"));
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Usage(QStringLiteral("usage: search TEXT [--class] [--json]"));
    if (!ctx.openDatabase()) return kUsage;
    if (json) {
        // Text that is empty once cleaned runs no query and prints nothing.
        const std::optional<GridAnswer> answer = SearchAnswer(ctx, args.first(), classTable);
        if (answer && !answer->failed) PrintJson(answer->object);
        return kOk;
    }
    zy::BoundQueryGrid grid;
    grid.openFile(ctx.dbPath);
    if (zy::SearchCodes(grid, ctx.desktop, args.first(),
                        classTable ? zy::SearchTable::Class1 : zy::SearchTable::Zy) ==
        zy::SearchOutcome::Done)
        Print(grid.tabSeparated());
    return kOk;
}

}  // namespace zytool
