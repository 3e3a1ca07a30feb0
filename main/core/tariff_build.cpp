#include "core/tariff_build.h"

#include "core/csv_reader.h"
#include "core/search_build.h"
#include "core/tariff_schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace zy {

namespace {

struct BuildError {
    QString message;
};

[[noreturn]] void Fail(const QString& file, int line, int column, const QString& what)
{
    throw BuildError{QStringLiteral("%1:%2:%3: %4").arg(file).arg(line).arg(column).arg(what)};
}

std::string Quote(const std::string& name)
{
    return "\"" + name + "\"";
}

bool ParseNumber(const std::string& text, double& out)
{
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    out = std::strtod(begin, &end);
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(out)) return false;
    // strtod takes hex and blanks; a tariff number is plain decimal.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E'))
            return false;
    return true;
}

void CreateTable(SQLite::Database& db, const TableDef& t)
{
    std::string sql = "CREATE TABLE " + Quote(t.name) + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += Quote(t.columns[i].name);
        sql += t.columns[i].type == ColumnType::Text ? " TEXT COLLATE NOCASE" : " REAL";
    }
    sql += ")";
    db.exec(sql);
}

long long LoadTable(SQLite::Database& db, const TableDef& t, const QString& path)
{
    const QString shown = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Fail(shown, 0, 0, QStringLiteral("cannot be read: %1").arg(f.errorString()));
    CsvReader reader(f.readAll().toStdString());
    CsvRecord rec;
    if (!reader.next(rec)) {
        if (!reader.error().empty())
            throw BuildError{shown + QLatin1Char(':') + QString::fromStdString(reader.error())};
        Fail(shown, 1, 1, QStringLiteral("no header row"));
    }

    // Header: map each file column onto a table column, by name, letter case ignored.
    std::vector<int> target;  // file column -> table column
    std::vector<bool> seen(t.columns.size(), false);
    for (const CsvField& h : rec.fields) {
        int found = -1;
        for (size_t c = 0; c < t.columns.size(); ++c)
            if (QString::fromStdString(h.text).compare(QLatin1String(t.columns[c].name),
                                                       Qt::CaseInsensitive) == 0)
                found = static_cast<int>(c);
        if (found < 0)
            Fail(shown, rec.line, h.column,
                 QStringLiteral("unknown column \"%1\"").arg(QString::fromStdString(h.text)));
        if (seen[static_cast<size_t>(found)])
            Fail(shown, rec.line, h.column,
                 QStringLiteral("duplicate column \"%1\"").arg(QString::fromStdString(h.text)));
        seen[static_cast<size_t>(found)] = true;
        target.push_back(found);
    }
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (!seen[c])
            Fail(shown, rec.line, 1,
                 QStringLiteral("missing column \"%1\"").arg(QLatin1String(t.columns[c].name)));

    std::string sql = "INSERT INTO " + Quote(t.name) + " (";
    for (size_t i = 0; i < target.size(); ++i)
        sql += (i ? ", " : "") + Quote(t.columns[static_cast<size_t>(target[i])].name);
    sql += ") VALUES (";
    for (size_t i = 0; i < target.size(); ++i) sql += i ? ", ?" : "?";
    sql += ")";
    SQLite::Statement insert(db, sql);

    long long rows = 0;
    while (reader.next(rec)) {
        if (rec.fields.size() == 1 && rec.fields[0].isNull()) continue;  // a blank line
        if (rec.fields.size() != target.size())
            Fail(shown, rec.line, 1,
                 QStringLiteral("%1 fields where the header has %2")
                     .arg(rec.fields.size())
                     .arg(target.size()));
        insert.reset();
        for (size_t i = 0; i < rec.fields.size(); ++i) {
            const CsvField& field = rec.fields[i];
            const ColumnDef& col = t.columns[static_cast<size_t>(target[i])];
            const int param = static_cast<int>(i) + 1;
            if (field.isNull()) {
                insert.bind(param);
            } else if (col.type == ColumnType::Number) {
                double v = 0;
                if (!ParseNumber(field.text, v))
                    Fail(shown, rec.line, field.column,
                         QStringLiteral("\"%1\" is not a number (column %2)")
                             .arg(QString::fromStdString(field.text), QLatin1String(col.name)));
                insert.bind(param, v);
            } else {
                insert.bind(param, field.text);
            }
        }
        insert.exec();
        ++rows;
    }
    if (!reader.error().empty())
        throw BuildError{shown + QLatin1Char(':') + QString::fromStdString(reader.error())};
    return rows;
}

}  // namespace

BuildResult BuildTariffDatabase(const QString& dataDir, const QString& outFile)
{
    BuildResult result;
    QDir dir(dataDir);
    if (!dir.exists()) {
        result.error = QStringLiteral("%1: no such folder").arg(dataDir);
        return result;
    }
    // Match the CSV files to tables first, so an unknown file fails before anything is written.
    std::map<const TableDef*, QString> files;
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        const TableDef* t = FindTable(fi.completeBaseName().toStdString());
        if (!t) {
            result.error = QStringLiteral("%1:0:0: no table of that name").arg(fi.fileName());
            return result;
        }
        if (files.count(t)) {
            result.error = QStringLiteral("%1:0:0: a second file for table %2")
                               .arg(fi.fileName(), QLatin1String(t->name));
            return result;
        }
        files[t] = fi.filePath();
    }

    const QString temp = outFile + QStringLiteral(".building-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    try {
        {
            SQLite::Database db(temp.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("PRAGMA journal_mode = OFF");
            db.exec("PRAGMA synchronous = OFF");
            db.exec("PRAGMA page_size = 4096");
            SQLite::Transaction tx(db);
            for (const TableDef& t : TariffTables()) {
                CreateTable(db, t);
                ++result.tables;
                auto it = files.find(&t);
                if (it != files.end()) result.rows += LoadTable(db, t, it->second);
            }
            db.exec("INSERT INTO meta (key, value) VALUES ('build_time', '" +
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString() + "')");
            for (const TableDef& t : TariffTables()) {
                int n = 0;
                for (const char* cols : t.indexes) {
                    std::string list;
                    for (const QString& c : QString::fromLatin1(cols).split(QLatin1Char(',')))
                        list += (list.empty() ? "" : ", ") + Quote(c.toStdString());
                    db.exec("CREATE INDEX " + Quote(std::string("ix_") + t.name + "_" + std::to_string(++n)) +
                            " ON " + Quote(t.name) + " (" + list + ")");
                }
            }
            BuildSearchTables(db);
            tx.commit();
            db.exec("ANALYZE");
        }
        std::error_code ec;
        std::filesystem::rename(temp.toStdString(), outFile.toStdString(), ec);  // replaces OUT in one step
        if (ec) {
            QFile::remove(temp);
            result.error = QStringLiteral("%1: cannot be written: %2")
                               .arg(outFile, QString::fromStdString(ec.message()));
            return result;
        }
        result.ok = true;
    } catch (const BuildError& e) {
        QFile::remove(temp);
        result.error = e.message;
    } catch (const std::exception& e) {
        QFile::remove(temp);
        result.error = QStringLiteral("%1: %2").arg(outFile, QString::fromUtf8(e.what()));
    }
    return result;
}

}  // namespace zy
