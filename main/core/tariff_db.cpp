#include "core/tariff_db.h"
#include "core/safe_file.h"
#include "core/tariff_schema.h"
#include "core/text_util.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <QSet>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace zy {

namespace {

// What went wrong in the engine, told in the user's words and naming the file.
QString EngineFailure(int code, const QString& engineText, const QString& path)
{
    const QString file = Shown(path);
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
            return QStringLiteral("資料庫檔案 '%1' 已損壞；請從備份恢復資料庫。").arg(file);
        case SQLITE_NOTADB:
            return QStringLiteral("'%1' 不是稅則資料庫檔案，或檔案已損壞；請從備份恢復資料庫。").arg(file);
        case SQLITE_IOERR:
            return QStringLiteral("讀取資料庫檔案 '%1' 時發生磁碟錯誤。").arg(file);
        case SQLITE_CANTOPEN:
            return QStringLiteral("無法開啟資料庫檔案 '%1'。").arg(file);
        case SQLITE_NOMEM:
            return QStringLiteral("記憶體不足，無法查詢資料庫檔案 '%1'。").arg(file);
        case SQLITE_FULL:
            return QStringLiteral("磁碟空間不足，無法查詢資料庫檔案 '%1'。").arg(file);
        default:
            break;
    }
    if (engineText.startsWith(QLatin1String("no such table: ")))
        return QStringLiteral("資料庫檔案 '%1' 中沒有資料表 %2。").arg(file, engineText.mid(15));
    if (engineText.startsWith(QLatin1String("no such column: ")))
        return QStringLiteral("資料庫檔案 '%1' 中沒有欄位 %2。").arg(file, engineText.mid(16));
    return QStringLiteral("查詢資料庫檔案 '%1' 時發生錯誤（%2）。").arg(file, engineText);
}

DbError EngineError(sqlite3* handle, const QString& path)
{
    return DbError(
        EngineFailure(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)), path));
}

// Only one statement, and one that cannot write: the file is opened read-only as well,
// but a PRAGMA or an ATTACH could still change what the connection does.
void CheckReadOnlySingleStatement(sqlite3* handle, const QString& sql, const QString& path)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &stmt, &tail) !=
        SQLITE_OK)
        throw EngineError(handle, path);
    const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
    const bool isSelect = stmt && sqlite3_column_count(stmt) > 0;
    sqlite3_finalize(stmt);
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            throw DbError(QStringLiteral("只能執行一條查詢語句。"));
    if (!stmt || !readOnly || !isSelect) throw DbError(QStringLiteral("資料庫是唯讀的：只能執行查詢。"));
}

// Vintage 2026 and later: the database promises every table and column the program reads; a
// missing one would answer wrongly without a word. An older database (a backup from before the
// tables of today's rules, no vintage in its meta) needs only the tables of 2004, and the rules
// fall back where a later table is missing. The message naming the file and the table, or nullopt.
std::optional<QString> CheckTariffSchema(SQLite::Database& db, const QString& path)
{
    QSet<QString> tables;
    {
        SQLite::Statement q(db, "select name from sqlite_master where type in ('table', 'view')");
        while (q.executeStep()) tables.insert(QString::fromUtf8(q.getColumn(0).getText()).toLower());
    }
    QString vintage;
    if (tables.contains(QStringLiteral("meta"))) {
        SQLite::Statement q(db, "select value from meta where key = 'vintage'");
        if (q.executeStep()) vintage = QString::fromUtf8(q.getColumn(0).getText()).trimmed();
    }
    const bool current = vintage.toInt() >= 2026;
    const QString file = Shown(path);
    const QString which = current ? QStringLiteral("資料庫檔案 '%1'（%2 年版）").arg(file, vintage)
                                  : QStringLiteral("資料庫檔案 '%1' ").arg(file);
    const QString advice = QStringLiteral("；請從備份恢復資料庫或重新安裝程式。");
    for (const TableDef& t : TariffTables()) {
        if (!current && !InEveryVintage(t)) continue;
        const QString name = QString::fromLatin1(t.name);
        if (!tables.contains(name.toLower()))
            return which + QStringLiteral("缺少資料表 %1").arg(name) + advice;
        QSet<QString> columns;
        SQLite::Statement q(db, "select name from pragma_table_info(?)");
        q.bind(1, t.name);
        while (q.executeStep()) columns.insert(QString::fromUtf8(q.getColumn(0).getText()).toLower());
        for (const ColumnDef& c : t.columns)
            if ((current || !c.later) && !columns.contains(QString::fromLatin1(c.name).toLower()))
                return which +
                       QStringLiteral("的資料表 %1 缺少欄位 %2").arg(name, QString::fromLatin1(c.name)) +
                       advice;
    }
    return std::nullopt;
}

// QVariant::toString, with the common case (a text) taken directly.
QString StringOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData());
    return v.toString();
}

}  // namespace

PrefixMatch MatchPrefix(const QString& column, const QString& prefix)
{
    const bool digits = !prefix.isEmpty() && std::all_of(prefix.begin(), prefix.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!digits) return {column + QStringLiteral(" like ?"), {QString(prefix + QLatin1Char('%'))}};
    // Every text that begins with the digits lies in [prefix, prefix with its last digit raised
    // by one); '9' raised is ':', still a single character above it.
    QString end = prefix;
    end.back() = QChar(end.back().unicode() + 1);
    return {QStringLiteral("%1 >= ? and %1 < ?").arg(column), {prefix, end}};
}

QueryCursor::QueryCursor() : data_(std::make_shared<Data>()) {}

int QueryCursor::columnIndex(const QString& name) const
{
    const Columns* columns = data_->columns.get();
    if (!columns) return -1;
    auto it = columns->asWritten.constFind(name);
    if (it != columns->asWritten.cend()) return it.value();
    const int c = columns->index.value(name.toLower(), -1);
    if (columns->asWritten.size() < 256)  // a caller building names on the fly cannot grow it much
        columns->asWritten.insert(name, c);
    return c;
}

const QVariant& QueryCursor::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        throw DbError(QStringLiteral("BOF 或 EOF 中有一個是「真」，或者當前的記錄已被刪除。"));
    if (column < 0 || column >= columnCount())
        throw DbError(QStringLiteral("在對應所需名稱或序數的集合中，未找到項目。"));
    return data_
        ->cells[static_cast<size_t>(row) * static_cast<size_t>(columnCount()) + static_cast<size_t>(column)];
}

const QVariant& QueryCursor::value(const QString& column) const
{
    int c = columnIndex(column);
    if (c < 0) throw DbError(QStringLiteral("在對應所需名稱或序數的集合中，未找到項目：%1").arg(column));
    return cell(pos_, c);
}

bool QueryCursor::isNull(const QString& column) const
{
    return value(column).isNull();
}

QString QueryCursor::text(const QString& column) const
{
    const QVariant& v = value(column);
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double) return FormatNumber(v.toDouble());
    return StringOf(v);
}

double QueryCursor::number(const QString& column) const
{
    const QVariant& v = value(column);
    if (v.isNull()) throw DbError(QStringLiteral("無效使用 Null：%1").arg(column));
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) throw DbError(QStringLiteral("類型不符：%1").arg(column));
    return d;
}

double QueryCursor::numberOr(const QString& column, double fallback) const
{
    return isNull(column) ? fallback : number(column);
}

// A prepared statement kept for reuse, with the names of its result columns.
struct TariffConnection::Prepared {
    sqlite3_stmt* stmt = nullptr;
    int parameters = 0;
    std::shared_ptr<const QueryCursor::Columns> columns;
    ~Prepared() { sqlite3_finalize(stmt); }
};

TariffConnection::TariffConnection() = default;
TariffConnection::~TariffConnection()
{
    close();
}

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
        lastError_ = QStringLiteral("找不到檔案 '%1'。").arg(Shown(path));
        return false;
    }
    try {
        // immutable: no file lock and no check for changes per statement (see the header).
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() +
                               QByteArrayLiteral("?immutable=1");
        db_ = std::make_unique<SQLite::Database>(
            uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI | SQLite::OPEN_NOMUTEX);
        // Belt and braces: no statement through this connection may write anything.
        db_->exec("PRAGMA query_only = ON");
        if (QFileInfo(path).size() == 0) {
            lastError_ =
                QStringLiteral("資料庫檔案 '%1' 是空的（0 位元組）；請從備份恢復資料庫或重新安裝程式。")
                    .arg(Shown(path));
        } else if (const std::optional<QString> problem = CheckTariffSchema(*db_, path)) {
            lastError_ = *problem;
        }
        if (!lastError_.isEmpty()) {
            db_.reset();
            return false;
        }
        path_ = path;
        return true;
    } catch (const SQLite::Exception& e) {
        lastError_ = EngineFailure(e.getExtendedErrorCode(), QString::fromUtf8(e.what()), path);
        db_.reset();
        return false;
    } catch (const std::exception& e) {
        lastError_ = EngineFailure(SQLITE_ERROR, QString::fromUtf8(e.what()), path);
        db_.reset();
        return false;
    }
}

void TariffConnection::close()
{
    remembered_.clear();
    memos_.clear();
    statements_.clear();  // finalised before the connection closes
    db_.reset();
}

bool TariffConnection::isOpen() const
{
    return db_ != nullptr;
}

QueryCursor TariffConnection::lookup(const QString& sql, const QVariantList& params)
{
    QString key = sql;
    for (const QVariant& p : params)
        key += QChar(0x1f) + QString::number(p.isNull() ? -1 : p.typeId()) + QChar(0x1e) + p.toString();
    auto it = remembered_.constFind(key);
    if (it != remembered_.cend()) {
        QueryCursor rows = *it;
        rows.first();
        return rows;
    }
    QueryCursor rows = query(sql, params);
    if (remembered_.size() >= 4096)  // lookups of typed texts: keep memory bounded
        remembered_.clear();
    remembered_.insert(key, rows);
    return rows;
}

QueryCursor TariffConnection::query(const QString& sql, const QVariantList& params)
{
    if (!db_) throw DbError(lastError_.isEmpty() ? QStringLiteral("資料庫連接沒有打開。") : lastError_);
    sqlite3* handle = db_->getHandle();
    auto fail = [&]() -> DbError {
        // A statement that failed is not kept for reuse.
        statements_.remove(sql);
        return EngineError(handle, path_);
    };
    auto it = statements_.find(sql);
    std::shared_ptr<Prepared> prepared;
    if (it == statements_.end()) {
        CheckReadOnlySingleStatement(handle, sql, path_);
        prepared = std::make_shared<Prepared>();
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &prepared->stmt,
                               nullptr) != SQLITE_OK)
            throw EngineError(handle, path_);
        prepared->parameters = sqlite3_bind_parameter_count(prepared->stmt);
        auto columns = std::make_shared<QueryCursor::Columns>();
        const int n = sqlite3_column_count(prepared->stmt);
        for (int c = 0; c < n; ++c) {
            QString name = QString::fromUtf8(sqlite3_column_name(prepared->stmt, c));
            columns->names << name;
            const QString lower = name.toLower();
            if (!columns->index.contains(lower))  // the first of two equal names wins
                columns->index.insert(lower, c);
        }
        prepared->columns = std::move(columns);
        statements_.insert(sql, prepared);
    } else {
        prepared = it.value();
        sqlite3_reset(prepared->stmt);
        sqlite3_clear_bindings(prepared->stmt);
    }
    sqlite3_stmt* stmt = prepared->stmt;
    if (params.size() != prepared->parameters)
        throw DbError(QStringLiteral("參數數目不符：需要 %1 個，給了 %2 個。")
                          .arg(prepared->parameters)
                          .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        int rc;
        if (p.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (p.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, i + 1, p.toDouble());
        } else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(stmt, i + 1, static_cast<sqlite3_int64>(p.toLongLong()));
        } else {
            const QByteArray text = p.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) throw fail();
    }

    QueryCursor cursor;
    auto& data = *cursor.data_;
    data.columns = prepared->columns;
    const int n = static_cast<int>(prepared->columns->names.size());
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    data.cells.emplace_back();
                    break;
                case SQLITE_INTEGER:
                    data.cells.emplace_back(static_cast<double>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    data.cells.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                default: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    data.cells.emplace_back(QString::fromUtf8(t, sqlite3_column_bytes(stmt, c)));
                }
            }
        }
        ++data.rows;
    }
    if (rc != SQLITE_DONE) throw fail();
    sqlite3_reset(stmt);
    return cursor;
}

}  // namespace zy
