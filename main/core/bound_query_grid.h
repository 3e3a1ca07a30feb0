#pragma once
// The data source of a result grid: a read-only connection of its own to the tariff file
// and the rows of the last statement, offered to a table view as a read-only model.
// Captions are the result's column names (the aliases of the select list).

#include "core/tariff_db.h"

#include <QAbstractTableModel>
#include <QVariantList>

namespace zy {

class BoundQueryGrid : public QAbstractTableModel {
public:
    explicit BoundQueryGrid(QObject* parent = nullptr);

    // The connection parameters, set once when the window loads. A failure shows up at
    // the first show().
    void open(const QString& programFolder, const QString& password);
    bool openFile(const QString& path);

    // Runs the statement and shows its rows unless it is the statement already shown
    // (same text, same values). True when it ran. A failing statement raises DbError and
    // leaves the shown rows and statement as they were.
    bool show(const QString& sql, const QVariantList& params = {});

    // The grid's own connection, for the lookups a search makes before it shows rows.
    TariffConnection& connection() { return db_; }

    const QString& queryText() const { return sql_; }
    const QVariantList& queryParams() const { return params_; }

    // The shown rows; the current row is the one the window selected (seek).
    QueryCursor& rows() { return rows_; }
    const QueryCursor& rows() const { return rows_; }
    // The current row, or false when there is none (no rows, or outside them).
    bool hasCurrentRow() const { return rows_.position() >= 0 && rows_.position() < rows_.rowCount(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The captions and the rows as the grid shows them: tab-separated, one line each.
    QString tabSeparated() const;

    // A cell as the grid shows it: Null empty, numbers in the general number format.
    static QString DisplayText(const QVariant& value);

private:
    TariffConnection db_;
    QString sql_;
    QVariantList params_;
    QueryCursor rows_;
    bool shown_ = false;
};

}  // namespace zy
