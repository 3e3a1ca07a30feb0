#include "core/search_build.h"

#include "core/text_fold.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QUuid>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zy {

namespace {

QString Text(const SQLite::Column& c)
{
    return QString::fromStdString(c.getString());
}

TextFold LoadFold(SQLite::Database& db)
{
    TextFold fold;
    SQLite::Statement q(db, "SELECT ch, fold FROM charfold");
    while (q.executeStep()) {
        const QList<uint> from = Text(q.getColumn(0)).toUcs4();
        const QList<uint> to = Text(q.getColumn(1)).toUcs4();
        if (from.size() == 1 && to.size() == 1) fold.add(from[0], to[0]);
    }
    return fold;
}

// The lines whose code (codehs and code_s) begins with a prefix, codes sorted.
class LineCodes {
public:
    explicit LineCodes(SQLite::Database& db)
    {
        SQLite::Statement q(db, "SELECT rowid, ifnull(codehs, '') || ifnull(code_s, '') FROM zy");
        while (q.executeStep()) codes_.emplace_back(q.getColumn(1).getString(), q.getColumn(0).getInt64());
        std::sort(codes_.begin(), codes_.end());
    }
    template <typename F>
    void forPrefix(const std::string& prefix, F&& f) const
    {
        if (prefix.empty()) return;
        auto it = std::lower_bound(codes_.begin(), codes_.end(),
                                   std::make_pair(prefix, static_cast<long long>(-1)));
        for (; it != codes_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) f(it->second);
    }

private:
    std::vector<std::pair<std::string, long long>> codes_;
};

void InsertPair(SQLite::Statement& ins, const std::string& key, long long zrow)
{
    ins.reset();
    ins.bind(1, key);
    ins.bind(2, static_cast<int64_t>(zrow));
    ins.exec();
}

// keyTable (key, zrow): each word of wordTable (word, target) folded, with every line its target
// begins, each pair once.
void BuildWordKeys(SQLite::Database& db, const TextFold& fold, const LineCodes& lines,
                   const std::string& keyTable, const std::string& wordTable)
{
    db.exec("CREATE TABLE " + keyTable + " (key TEXT, zrow INTEGER)");
    std::set<std::pair<std::string, long long>> seen;
    SQLite::Statement q(db, "SELECT ifnull(word, ''), ifnull(target, '') FROM " + wordTable);
    SQLite::Statement ins(db, "INSERT INTO " + keyTable + " (key, zrow) VALUES (?, ?)");
    while (q.executeStep()) {
        const std::string key = fold.fold(Text(q.getColumn(0)).trimmed()).toStdString();
        if (key.empty()) continue;
        lines.forPrefix(q.getColumn(1).getString(), [&](long long zrow) {
            if (seen.emplace(key, zrow).second) InsertPair(ins, key, zrow);
        });
    }
    db.exec("CREATE INDEX ix_" + keyTable + " ON " + keyTable + " (key)");
}

}  // namespace

void BuildSearchTables(SQLite::Database& db)
{
    const TextFold fold = LoadFold(db);
    const LineCodes lines(db);

    db.exec("CREATE TABLE zyfold (zrow INTEGER PRIMARY KEY, code TEXT, key TEXT)");
    {
        SQLite::Statement q(
            db, "SELECT rowid, ifnull(codehs, '') || ifnull(code_s, ''), ifnull(name, '') FROM zy");
        SQLite::Statement ins(db, "INSERT INTO zyfold (zrow, code, key) VALUES (?, ?, ?)");
        while (q.executeStep()) {
            ins.reset();
            ins.bind(1, q.getColumn(0).getInt64());
            ins.bind(2, q.getColumn(1).getString());
            ins.bind(3, fold.fold(Text(q.getColumn(2))).toStdString());
            ins.exec();
        }
    }

    BuildWordKeys(db, fold, lines, "everydaykey", "everyday");
    // The names of catalogue entries and classification decisions, with the lines they lead to.
    BuildWordKeys(db, fold, lines, "controlkey", "controlname");

    db.exec("CREATE TABLE hsline (code TEXT, zrow INTEGER)");
    {
        SQLite::Statement q(db, "SELECT DISTINCT ifnull(code, '') FROM hsdesc");
        SQLite::Statement ins(db, "INSERT INTO hsline (code, zrow) VALUES (?, ?)");
        while (q.executeStep()) {
            const std::string code = q.getColumn(0).getString();
            lines.forPrefix(code, [&](long long zrow) { InsertPair(ins, code, zrow); });
        }
    }
    db.exec("CREATE INDEX ix_hsline ON hsline (code)");

    db.exec(
        "CREATE VIRTUAL TABLE hsfts USING fts5(description, code UNINDEXED, tokenize = 'porter unicode61')");
    db.exec("INSERT INTO hsfts (description, code) SELECT ifnull(description, ''), code FROM hsdesc");

    // Searches cache what they load from the file under this id.
    db.exec("CREATE TABLE searchinfo (id TEXT)");
    SQLite::Statement id(db, "INSERT INTO searchinfo (id) VALUES (?)");
    id.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    id.exec();
}

}  // namespace zy
