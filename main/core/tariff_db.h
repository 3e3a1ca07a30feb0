#pragma once
// The one read-only connection to the tariff database and the cursor over a query's rows.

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
        : std::runtime_error(description.toStdString()), description_(description) {}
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
    void next() { if (!atEnd()) ++pos_; }
    void first() { pos_ = 0; }
    int rowCount() const { return static_cast<int>(data_->rows.size()); }
    int position() const { return pos_; }
    void seek(int row) { pos_ = row; }

    int columnCount() const { return data_->columns.size(); }
    QString columnName(int index) const { return data_->columns.value(index); }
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

private:
    friend class TariffConnection;
    struct Data {
        QStringList columns;
        QHash<QString, int> index;  // lower-case name -> column
        std::vector<std::vector<QVariant>> rows;
    };
    std::shared_ptr<Data> data_;
    int pos_ = 0;
};

class TariffConnection {
public:
    TariffConnection();
    ~TariffConnection();
    TariffConnection(const TariffConnection&) = delete;
    TariffConnection& operator=(const TariffConnection&) = delete;

    static QString fileName() { return QStringLiteral("Ftzy41.zyt"); }

    // Opens "Ftzy41.zyt" in the folder for reading. False on failure (lastError() says why);
    // later queries then raise DbError.
    bool open(const QString& folder, const QString& password = QString());
    bool openFile(const QString& path);
    void close();
    bool isOpen() const;
    QString lastError() const { return lastError_; }

    // Runs one SELECT with its values bound in order to the "?" placeholders.
    QueryCursor query(const QString& sql, const QVariantList& params = {});

private:
    std::unique_ptr<SQLite::Database> db_;
    QHash<QString, std::shared_ptr<SQLite::Statement>> statements_;
    QString lastError_;
};

}  // namespace zy
