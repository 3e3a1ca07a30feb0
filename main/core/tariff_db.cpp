#include "core/tariff_db.h"
#include "core/text_util.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include <cctype>
#include <cmath>

namespace zy {

namespace {

// Only one statement, and one that cannot write: the file is opened read-only as well,
// but a PRAGMA or an ATTACH could still change what the connection does.
void CheckReadOnlySingleStatement(sqlite3* handle, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &stmt, &tail) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
    const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
    const bool isSelect = stmt && sqlite3_column_count(stmt) > 0;
    sqlite3_finalize(stmt);
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            throw DbError(QStringLiteral("只能執行一條查詢語句。"));
    if (!stmt || !readOnly || !isSelect)
        throw DbError(QStringLiteral("資料庫是唯讀的：只能執行查詢。"));
}

}  // namespace

QueryCursor::QueryCursor() : data_(std::make_shared<Data>()) {}

int QueryCursor::columnIndex(const QString& name) const
{
    return data_->index.value(name.toLower(), -1);
}

const QVariant& QueryCursor::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        throw DbError(QStringLiteral("BOF 或 EOF 中有一個是「真」，或者當前的記錄已被刪除。"));
    if (column < 0 || column >= columnCount())
        throw DbError(QStringLiteral("在對應所需名稱或序數的集合中，未找到項目。"));
    return data_->rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

const QVariant& QueryCursor::value(const QString& column) const
{
    int c = columnIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("在對應所需名稱或序數的集合中，未找到項目：%1").arg(column));
    return cell(pos_, c);
}

bool QueryCursor::isNull(const QString& column) const { return value(column).isNull(); }

QString QueryCursor::text(const QString& column) const
{
    const QVariant& v = value(column);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return FormatNumber(v.toDouble());
    return v.toString();
}

double QueryCursor::number(const QString& column) const
{
    const QVariant& v = value(column);
    if (v.isNull())
        throw DbError(QStringLiteral("無效使用 Null：%1").arg(column));
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("類型不符：%1").arg(column));
    return d;
}

double QueryCursor::numberOr(const QString& column, double fallback) const
{
    return isNull(column) ? fallback : number(column);
}

TariffConnection::TariffConnection() = default;
TariffConnection::~TariffConnection() = default;

bool TariffConnection::open(const QString& folder, const QString& password)
{
    Q_UNUSED(password);  // an SQLite file has no password to check
    return openFile(QDir(folder).filePath(fileName()));
}

bool TariffConnection::openFile(const QString& path)
{
    close();
    lastError_.clear();
    if (!QFileInfo(path).isFile()) {
        lastError_ = QStringLiteral("找不到檔案 '%1'。").arg(path);
        return false;
    }
    try {
        db_ = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READONLY);
        // Belt and braces: no statement through this connection may write anything.
        db_->exec("PRAGMA query_only = ON");
        return true;
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
        db_.reset();
        return false;
    }
}

void TariffConnection::close()
{
    statements_.clear();
    db_.reset();
}

bool TariffConnection::isOpen() const { return db_ != nullptr; }

QueryCursor TariffConnection::query(const QString& sql, const QVariantList& params)
{
    if (!db_)
        throw DbError(lastError_.isEmpty() ? QStringLiteral("資料庫連接沒有打開。") : lastError_);
    try {
        auto it = statements_.find(sql);
        std::shared_ptr<SQLite::Statement> stmt;
        if (it == statements_.end()) {
            CheckReadOnlySingleStatement(db_->getHandle(), sql);
            stmt = std::make_shared<SQLite::Statement>(*db_, sql.toStdString());
            statements_.insert(sql, stmt);
        } else {
            stmt = it.value();
            stmt->reset();
            stmt->clearBindings();
        }
        if (params.size() != stmt->getBindParameterCount())
            throw DbError(QStringLiteral("參數數目不符：需要 %1 個，給了 %2 個。")
                              .arg(stmt->getBindParameterCount())
                              .arg(params.size()));
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& p = params[i];
            if (p.isNull())
                stmt->bind(i + 1);
            else if (p.typeId() == QMetaType::Double)
                stmt->bind(i + 1, p.toDouble());
            else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong)
                stmt->bind(i + 1, static_cast<int64_t>(p.toLongLong()));
            else
                stmt->bind(i + 1, p.toString().toStdString());
        }

        QueryCursor cursor;
        auto& data = *cursor.data_;
        const int n = stmt->getColumnCount();
        for (int c = 0; c < n; ++c) {
            QString name = QString::fromUtf8(stmt->getColumnName(c));
            data.columns << name;
            if (!data.index.contains(name.toLower()))  // the first of two equal names wins
                data.index.insert(name.toLower(), c);
        }
        while (stmt->executeStep()) {
            std::vector<QVariant> row;
            row.reserve(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                SQLite::Column col = stmt->getColumn(c);
                switch (col.getType()) {
                case SQLITE_NULL: row.emplace_back(); break;
                case SQLITE_INTEGER: row.emplace_back(static_cast<double>(col.getInt64())); break;
                case SQLITE_FLOAT: row.emplace_back(col.getDouble()); break;
                default: {
                    const char* t = col.getText();
                    row.emplace_back(QString::fromUtf8(t, col.getBytes()));
                }
                }
            }
            data.rows.push_back(std::move(row));
        }
        stmt->reset();
        return cursor;
    } catch (const DbError&) {
        throw;
    } catch (const std::exception& e) {
        // A statement that failed is not kept for reuse.
        statements_.remove(sql);
        throw DbError(QString::fromUtf8(e.what()));
    }
}

}  // namespace zy
