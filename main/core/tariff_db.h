#pragma once
// The one read-only connection to the tariff database and the cursor over a query's rows.
// The file is opened immutable: it is only ever replaced as a whole under its name (restore,
// rebuild), never written in place, so SQLite need not lock it or revalidate its cache on
// every statement. A connection keeps reading the file it opened until it is reopened.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace zy {

// An error of the database engine or of reading a value; description() is what the
// message boxes show.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description)
    {
    }
    const QString& description() const { return description_; }

private:
    QString description_;
};

// The rows of one SELECT, held in memory: it can be read forward, rewound and counted.
class QueryCursor {
public:
    QueryCursor();

    bool atEnd() const { return pos_ >= rowCount(); }
    // Before the first row: only when there are no rows at all (a cursor opens on its first row).
    bool atStart() const { return rowCount() == 0; }
    void next()
    {
        if (!atEnd()) ++pos_;
    }
    void first() { pos_ = 0; }
    int rowCount() const { return data_->rows; }
    int position() const { return pos_; }
    void seek(int row) { pos_ = row; }

    int columnCount() const { return data_->columns ? static_cast<int>(data_->columns->names.size()) : 0; }
    QString columnName(int index) const
    {
        return data_->columns ? data_->columns->names.value(index) : QString();
    }
    int columnIndex(const QString& name) const;  // -1 when unknown; letter case ignored

    bool isNull(const QString& column) const;
    // Null reads as the empty text; a number as its shortest decimal form.
    QString text(const QString& column) const;
    // A Null or a text that is no number raises DbError.
    double number(const QString& column) const;
    // A Null reads as fallback.
    double numberOr(const QString& column, double fallback) const;

    const QVariant& cell(int row, int column) const;
    const QVariant& value(const QString& column) const;

    // The names of a statement's result columns, shared by all its cursors.
    struct Columns {
        QStringList names;
        QHash<QString, int> index;  // lower-case name -> column
        // Names as the callers write them -> column: saves lower-casing them on every read.
        mutable QHash<QString, int> asWritten;
    };

private:
    friend class TariffConnection;
    struct Data {
        std::shared_ptr<const Columns> columns;
        std::vector<QVariant> cells;  // row by row
        int rows = 0;
    };
    std::shared_ptr<Data> data_;
    int pos_ = 0;
};

// A WHERE condition "`column` begins with `prefix`" and the values it binds, for a text column.
// An all-digit prefix (a tariff code) becomes a range the column's index answers, so one prepared
// statement serves every code; any other prefix stays a LIKE pattern, which SQLite plans again
// whenever the bound pattern changes. Both select the same rows.
struct PrefixMatch {
    QString condition;
    QVariantList values;
};
PrefixMatch MatchPrefix(const QString& column, const QString& prefix);

class TariffConnection {
public:
    TariffConnection();
    ~TariffConnection();
    TariffConnection(const TariffConnection&) = delete;
    TariffConnection& operator=(const TariffConnection&) = delete;

    static QString fileName() { return QStringLiteral("Ftzy41.zyt"); }

    // Opens "Ftzy41.zyt" in the folder for reading, and checks it holds the tables and columns
    // its vintage promises. False on failure (lastError() says why, naming the file); later
    // queries then raise DbError with that text.
    bool open(const QString& folder, const QString& password = QString());
    bool openFile(const QString& path);
    void close();
    bool isOpen() const;
    QString lastError() const { return lastError_; }

    // Runs one SELECT with its values bound in order to the "?" placeholders.
    QueryCursor query(const QString& sql, const QVariantList& params = {});
    // The same, for the lookups of the small rule tables: the file cannot change while it is
    // open, so each distinct lookup runs once per connection and is answered from memory after.
    QueryCursor lookup(const QString& sql, const QVariantList& params = {});

    // Something worked out once from the open file (a table held in memory, an index), kept
    // under a name until the connection closes or opens another file; null when there is none.
    std::shared_ptr<const void> memo(const QString& name) const { return memos_.value(name); }
    void setMemo(const QString& name, std::shared_ptr<const void> value)
    {
        memos_.insert(name, std::move(value));
    }

private:
    struct Prepared;
    std::unique_ptr<SQLite::Database> db_;
    QHash<QString, std::shared_ptr<Prepared>> statements_;
    QHash<QString, QueryCursor> remembered_;
    QHash<QString, std::shared_ptr<const void>> memos_;
    QString lastError_;
    QString path_;  // the open file, for the messages
};

}  // namespace zy
