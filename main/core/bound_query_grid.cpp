#include "core/bound_query_grid.h"

#include "core/text_util.h"

namespace zy {

BoundQueryGrid::BoundQueryGrid(QObject* parent) : QAbstractTableModel(parent) {}

void BoundQueryGrid::open(const QString& programFolder, const QString& password)
{
    db_.open(programFolder, password);
}

bool BoundQueryGrid::openFile(const QString& path)
{
    return db_.openFile(path);
}

bool BoundQueryGrid::show(const QString& sql, const QVariantList& params)
{
    if (shown_ && sql == sql_ && params == params_) return false;
    QueryCursor result = db_.query(sql, params);
    beginResetModel();
    rows_ = result;
    sql_ = sql;
    params_ = params;
    shown_ = true;
    endResetModel();
    return true;
}

int BoundQueryGrid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.rowCount();
}

int BoundQueryGrid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.columnCount();
}

QString BoundQueryGrid::DisplayText(const QVariant& value)
{
    if (value.isNull()) return QString();
    if (value.typeId() == QMetaType::Double) return FormatNumber(value.toDouble());
    return value.toString();
}

QString BoundQueryGrid::tabSeparated() const
{
    QString out;
    for (int c = 0; c < rows_.columnCount(); ++c)
        out += (c ? QStringLiteral("\t") : QString()) + rows_.columnName(c);
    out += QLatin1Char('\n');
    for (int r = 0; r < rows_.rowCount(); ++r) {
        for (int c = 0; c < rows_.columnCount(); ++c)
            out += (c ? QStringLiteral("\t") : QString()) + DisplayText(rows_.cell(r, c));
        out += QLatin1Char('\n');
    }
    return out;
}

QVariant BoundQueryGrid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.rowCount() || index.column() >= rows_.columnCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return DisplayText(rows_.cell(index.row(), index.column()));
}

QVariant BoundQueryGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return rows_.columnName(section);
    return section + 1;
}

Qt::ItemFlags BoundQueryGrid::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace zy
