#include "codequery/name_search.h"

#include "core/tariff_lines.h"
#include "core/text_fold.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace zy {

namespace {

// What a search needs from the file besides its statements, loaded once per build of it.
struct SearchIndex {
    TextFold fold;
    QHash<qint64, QString> code;  // zy rowid -> codehs + code_s
    QSet<qint64> variant;         // lines of goods with protected species or mercury in them
};

std::shared_ptr<const SearchIndex> LoadIndex(TariffConnection& db)
{
    // A file without the search tables (an older build) raises here: no widening then.
    QueryCursor id;
    try {
        id = db.query(QStringLiteral("select id from searchinfo"));
    } catch (const DbError&) {
        return nullptr;
    }
    if (id.rowCount() == 0) return nullptr;
    const QString key = id.cell(0, 0).toString();
    // Shared by every connection of the process, some on other threads (zytool serve).
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const SearchIndex>> cache;
    const QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    auto index = std::make_shared<SearchIndex>();
    index->fold = ReadTextFold(db);
    const QueryCursor codes = db.query(QStringLiteral("select zrow, code from zyfold"));
    index->code.reserve(codes.rowCount());
    for (int r = 0; r < codes.rowCount(); ++r)
        index->code.insert(codes.cell(r, 0).toLongLong(), codes.cell(r, 1).toString());
    // Within one rank the everyday goods come before their protected-species or mercury
    // variants, which the tariff lists first under the same code.
    const QueryCursor variants = db.query(
        QStringLiteral("select rowid from zy where instr(name, '瀕危') > 0 or instr(name, '含汞') > 0"));
    for (int r = 0; r < variants.rowCount(); ++r) index->variant.insert(variants.cell(r, 0).toLongLong());
    if (cache.size() > 8) cache.clear();
    cache.insert(key, index);
    return index;
}

// Words of the text for the English full-text search: runs of letters and digits holding a
// letter, without the words every description has.
QStringList EnglishWords(const QString& folded)
{
    static const QSet<QString> kStop = {
        QStringLiteral("of"),    QStringLiteral("and"),     QStringLiteral("or"),   QStringLiteral("the"),
        QStringLiteral("for"),   QStringLiteral("in"),      QStringLiteral("with"), QStringLiteral("not"),
        QStringLiteral("other"), QStringLiteral("a"),       QStringLiteral("an"),   QStringLiteral("to"),
        QStringLiteral("by"),    QStringLiteral("whether"), QStringLiteral("than"), QStringLiteral("their"),
    };
    static const QRegularExpression kWord(QStringLiteral("[a-z0-9]+"));
    QStringList words;
    for (auto it = kWord.globalMatch(folded); it.hasNext() && words.size() < 8;) {
        const QString w = it.next().captured();
        if (w.size() < 2 || w.size() > 40 || kStop.contains(w) || words.contains(w)) continue;
        if (std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); })) words << w;
    }
    return words;
}

bool HasAsciiLetter(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128 && c.isLetter(); });
}

QString Columns()
{
    return QStringLiteral("z.codehs as 商品編碼,z.code_s as 子碼,z.name || ") +
           QuotaMarkSql(QStringLiteral("z")) +
           QStringLiteral(
               " as 稅則條目,z.low_rate as 優惠關稅,z.HIGH_RATE as 普通關稅,z.TAX_RATE AS 增值稅,"
               "z.reg_rate as 消費稅,z.out_rate as 出口關稅,z.control_ma as 監管代碼");
}

}  // namespace

std::optional<SearchStatement> WidenedSearchStatement(TariffConnection& db, const QString& cleaned,
                                                      const SearchStatement& plain)
{
    const std::shared_ptr<const SearchIndex> index = LoadIndex(db);
    if (!index) return std::nullopt;
    const QString q = index->fold.fold(cleaned);

    // The plain search's rows, in its order.
    const QueryCursor plainRows = db.query(
        QStringLiteral("select rowid from zy where codehs like ? or name like ? order by codehs,code_s"),
        plain.params);
    std::vector<qint64> block;
    QSet<qint64> inBlock;
    block.reserve(plainRows.rowCount());
    for (int r = 0; r < plainRows.rowCount(); ++r) {
        block.push_back(plainRows.cell(r, 0).toLongLong());
        inBlock.insert(block.back());
    }

    QHash<qint64, int> rank;  // best rank of each line found by the widening
    auto note = [&rank](qint64 zrow, SearchRank r) {
        auto it = rank.find(zrow);
        if (it == rank.end())
            rank.insert(zrow, static_cast<int>(r));
        else
            *it = std::min(*it, static_cast<int>(r));
    };

    const QueryCursor everyday = db.query(QStringLiteral("select zrow from everydaykey where key = ?"), {q});
    for (int r = 0; r < everyday.rowCount(); ++r)
        note(everyday.cell(r, 0).toLongLong(), SearchRank::EverydayWord);

    // instr, not like: the folded text is matched literally.
    const QueryCursor names =
        db.query(QStringLiteral("select zrow, key from zyfold where instr(key, ?) > 0"), {q});
    for (int r = 0; r < names.rowCount(); ++r) {
        const QString key = names.cell(r, 1).toString();
        note(names.cell(r, 0).toLongLong(), key == q            ? SearchRank::NameIs
                                            : key.startsWith(q) ? SearchRank::NameStarts
                                                                : SearchRank::NameHolds);
    }

    // A file built before the catalogue words has no such table: nothing found there then.
    try {
        // One character finds only the names that are it: it is in too many.
        const QueryCursor listed =
            q.size() < 2
                ? db.query(QStringLiteral("select zrow, 1 from controlkey where key = ?"), {q})
                : db.query(QStringLiteral("select zrow, key = ? from controlkey where instr(key, ?) > 0"),
                           {q, q});
        for (int r = 0; r < listed.rowCount(); ++r)
            note(listed.cell(r, 0).toLongLong(),
                 listed.cell(r, 1).toInt() ? SearchRank::CatalogueName : SearchRank::CatalogueHolds);
    } catch (const DbError&) {
    }

    if (q.size() >= 2) {
        const QueryCursor starts =
            db.query(QStringLiteral("select zrow from everydaykey where key > ? and substr(key, 1, ?) = ?"),
                     {q, static_cast<int>(q.size()), q});
        for (int r = 0; r < starts.rowCount(); ++r)
            note(starts.cell(r, 0).toLongLong(), SearchRank::EverydayStart);
    }

    if (HasAsciiLetter(q)) {
        const QStringList words = EnglishWords(q);
        if (!words.isEmpty()) {
            // Each word quoted: the text can only ever be words to look for.
            const QString match = QLatin1Char('"') + words.join(QStringLiteral("\" \"")) + QLatin1Char('"');
            const QueryCursor hits = db.query(
                QStringLiteral("select l.zrow, length(l.code) from hsfts f join hsline l on l.code = f.code "
                               "where hsfts match ?"),
                {match});
            for (int r = 0; r < hits.rowCount(); ++r)
                note(hits.cell(r, 0).toLongLong(), hits.cell(r, 1).toInt() <= 4
                                                       ? SearchRank::EnglishHeading
                                                       : SearchRank::EnglishSubheading);
        }
        if (q.size() >= 3) {
            const QueryCursor parts =
                db.query(QStringLiteral("select l.zrow from hsdesc h join hsline l on l.code = h.code "
                                        "where instr(lower(h.description), ?) > 0"),
                         {q});
            for (int r = 0; r < parts.rowCount(); ++r)
                note(parts.cell(r, 0).toLongLong(), SearchRank::EnglishPart);
        }
    }

    // Before the block: the everyday word's lines and names that are the text, whether or not
    // the block lists them too; names that begin with it when the block does not. After it:
    // the rest the block does not list.
    // Each line once: one placed before the block leaves it.
    struct Entry {
        int rank;
        bool variant;
        QString code;
        qint64 zrow;
    };
    std::vector<Entry> before, after;
    QSet<qint64> moved;
    for (auto it = rank.constBegin(); it != rank.constEnd(); ++it) {
        const int r = it.value();
        const Entry e{r, index->variant.contains(it.key()), index->code.value(it.key()), it.key()};
        if (r <= static_cast<int>(SearchRank::NameIs)) {
            before.push_back(e);
            moved.insert(it.key());
        } else if (!inBlock.contains(it.key())) {
            (r < static_cast<int>(SearchRank::Plain) ? before : after).push_back(e);
        }
    }
    if (before.empty() && after.empty()) return std::nullopt;
    auto byRank = [](const Entry& a, const Entry& b) {
        return std::tie(a.rank, a.variant, a.code, a.zrow) < std::tie(b.rank, b.variant, b.code, b.zrow);
    };
    std::sort(before.begin(), before.end(), byRank);
    std::sort(after.begin(), after.end(), byRank);

    QString list;
    list.reserve(static_cast<qsizetype>((before.size() + block.size() + after.size()) * 7 + 2));
    list += QLatin1Char('[');
    auto add = [&list](qint64 zrow) {
        if (list.size() > 1) list += QLatin1Char(',');
        list += QString::number(zrow);
    };
    for (const Entry& e : before) add(e.zrow);
    for (qint64 zrow : block)
        if (!moved.contains(zrow)) add(zrow);
    for (const Entry& e : after) add(e.zrow);
    list += QLatin1Char(']');

    SearchStatement st;
    st.sql = QStringLiteral("select ") + Columns() +
             QStringLiteral(" from json_each(?) j join zy z on z.rowid = j.value order by j.key");
    st.params = {list};
    return st;
}

}  // namespace zy
