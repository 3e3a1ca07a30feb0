// zytool search TEXT [--class]: the code query grid's rows as tab-separated text.

#include "zytool.h"

#include "codequery/code_search.h"

namespace zytool {

int Search(Context& ctx, QStringList args)
{
    const zy::SearchTable table = TakeFlag(args, QStringLiteral("--class")) ? zy::SearchTable::Class1 : zy::SearchTable::Zy;
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Usage(QStringLiteral("usage: search TEXT [--class]"));
    if (!ctx.openDatabase())
        return kUsage;
    zy::BoundQueryGrid grid;
    grid.openFile(ctx.dbPath);
    // Text that is empty once cleaned runs no query and prints nothing.
    if (zy::SearchCodes(grid, ctx.desktop, args.first(), table) == zy::SearchOutcome::Done)
        Print(grid.tabSeparated());
    return kOk;
}

}  // namespace zytool
