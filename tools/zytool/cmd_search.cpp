// zytool search TEXT [--class] [--json]: the code query grid's rows, in the grid's order, as
// tab-separated text or as JSON (the captions, then each row's cells as the grid shows them).

#include "zytool.h"

#include "codequery/code_search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zytool {

namespace {

QString GridJson(const zy::BoundQueryGrid& grid)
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
    QJsonObject out;
    out.insert(QStringLiteral("columns"), columns);
    out.insert(QStringLiteral("rows"), rows);
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Indented));
}

}  // namespace

int Search(Context& ctx, QStringList args)
{
    const zy::SearchTable table =
        TakeFlag(args, QStringLiteral("--class")) ? zy::SearchTable::Class1 : zy::SearchTable::Zy;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Usage(QStringLiteral("usage: search TEXT [--class] [--json]"));
    if (!ctx.openDatabase()) return kUsage;
    zy::BoundQueryGrid grid;
    grid.openFile(ctx.dbPath);
    // Text that is empty once cleaned runs no query and prints nothing.
    if (zy::SearchCodes(grid, ctx.desktop, args.first(), table) == zy::SearchOutcome::Done)
        Print(json ? GridJson(grid) : grid.tabSeparated());
    return kOk;
}

}  // namespace zytool
