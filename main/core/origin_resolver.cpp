#include "core/origin_resolver.h"

#include "core/tariff_db.h"
#include "core/text_fold.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace zy {

namespace {

// The country list and its aliases as the resolver compares them, built once per open file.
struct OriginIndex {
    TextFold fold;
    struct Country {
        QString name;
        QString mark;
        QString folded;
        QStringList foldedAliases;  // the Chinese ones, for the part-of-a-name match
    };
    std::vector<Country> countries;  // list order
    struct Exact {
        int country = -1;
        QString kind;  // empty for the country's own name
    };
    QHash<QString, Exact> exact;  // folded text -> country
    qsizetype longest = 0;        // the longest folded name or alias, in UTF-16 units
    QStringList completions;
};

QString Folded(const TextFold& fold, const QString& text)
{
    QString out = fold.fold(text);
    out.removeIf([](QChar c) { return c.isSpace(); });
    return out;
}

bool IsCode(const QString& kind)
{
    return kind == QLatin1String("customs") || kind == QLatin1String("iso2") || kind == QLatin1String("iso3");
}

bool IsChinese(const QString& kind)
{
    return !IsCode(kind) && kind != QLatin1String("english");
}

std::shared_ptr<const OriginIndex> LoadIndex(TariffConnection& db)
{
    static const QString kMemo = QStringLiteral("origin-resolver");
    if (auto memo = db.memo(kMemo)) return std::static_pointer_cast<const OriginIndex>(memo);

    auto index = std::make_shared<OriginIndex>();
    try {
        index->fold = ReadTextFold(db);
    } catch (const DbError&) {
        // An older file without the fold table: case and blanks are still ignored.
    }

    QSet<QString> offered;
    auto offer = [&](const QString& text) {
        if (!text.isEmpty() && !offered.contains(text)) {
            offered.insert(text);
            index->completions.append(text);
        }
    };
    QHash<QString, int> byName;
    const QueryCursor list =
        db.query(QStringLiteral("select namech, high from country1 where namech is not null order by rowid"));
    for (int r = 0; r < list.rowCount(); ++r) {
        OriginIndex::Country c;
        c.name = list.cell(r, 0).toString();
        c.mark = list.cell(r, 1).toString();
        c.folded = Folded(index->fold, c.name);
        if (c.folded.isEmpty() || byName.contains(c.name)) continue;
        const int at = static_cast<int>(index->countries.size());
        byName.insert(c.name, at);
        // Where two names fold alike the first in list order keeps the text, as the list lookup would.
        if (!index->exact.contains(c.folded)) index->exact.insert(c.folded, {at, QString()});
        index->longest = std::max(index->longest, c.folded.size());
        offer(c.name);
        index->countries.push_back(std::move(c));
    }

    QueryCursor aliases;
    try {
        aliases = db.query(QStringLiteral("select alias, country, kind from countryalias order by rowid"));
    } catch (const DbError&) {
        // An older file: the names alone.
    }
    for (int r = 0; r < aliases.rowCount(); ++r) {
        const QString alias = aliases.cell(r, 0).toString();
        const int at = byName.value(aliases.cell(r, 1).toString(), -1);
        const QString kind = aliases.cell(r, 2).toString();
        const QString folded = Folded(index->fold, alias);
        if (at < 0 || folded.isEmpty()) continue;
        OriginIndex::Country& c = index->countries[at];
        if (folded != c.folded && !index->exact.contains(folded)) index->exact.insert(folded, {at, kind});
        if (IsChinese(kind) && folded != c.folded && !c.foldedAliases.contains(folded)) {
            c.foldedAliases.append(folded);
            index->longest = std::max(index->longest, folded.size());
        }
        if (!IsCode(kind)) offer(alias);
    }
    db.setMemo(kMemo, index);
    return index;
}

}  // namespace

OriginResolution ResolveOrigin(TariffConnection& db, const QString& text)
{
    OriginResolution res;
    res.text = text;
    const std::shared_ptr<const OriginIndex> index = LoadIndex(db);
    const QString folded = Folded(index->fold, text);
    if (folded.isEmpty()) {
        res.match = OriginMatch::Empty;
        return res;
    }
    auto take = [&](int at, OriginMatch how) {
        res.country = index->countries[at].name;
        res.mark = index->countries[at].mark;
        res.match = how;
    };
    if (auto it = index->exact.constFind(folded); it != index->exact.constEnd()) {
        take(it->country, it->kind.isEmpty() ? OriginMatch::Name : OriginMatch::Alias);
        res.aliasKind = it->kind;
        return res;
    }
    // No name or alias is longer than this: nothing can hold the text.
    if (folded.size() > index->longest) return res;

    std::vector<int> inName;
    std::vector<int> inAlias;
    for (int i = 0; i < static_cast<int>(index->countries.size()); ++i) {
        const OriginIndex::Country& c = index->countries[i];
        if (c.folded.contains(folded))
            inName.push_back(i);
        else if (std::any_of(c.foldedAliases.cbegin(), c.foldedAliases.cend(),
                             [&](const QString& a) { return a.contains(folded); }))
            inAlias.push_back(i);
    }
    // One character (one code point) names no country by being part of its name.
    const bool oneCharacter = folded.size() == 1 || (folded.size() == 2 && folded.at(0).isHighSurrogate());
    if (!oneCharacter) {
        if (inName.size() == 1) {
            take(inName.front(), OriginMatch::Fragment);
            return res;
        }
        if (inName.empty() && inAlias.size() == 1) {
            take(inAlias.front(), OriginMatch::Fragment);
            return res;
        }
    }
    const std::vector<int>& holders = inName.empty() ? inAlias : inName;
    if (static_cast<int>(holders.size()) <= kFewOriginCandidates)
        for (int i : holders) res.candidates.append(index->countries[i].name);
    return res;
}

QString CountryUsed(TariffConnection& db, const QString& text)
{
    try {
        const OriginResolution res = ResolveOrigin(db, text);
        return res.found() ? res.country : text;
    } catch (const DbError&) {
        // The rules that read a name only (the audit's notices) still work on the text as given.
        return text;
    }
}

QStringList OriginCompletions(TariffConnection& db)
{
    return LoadIndex(db)->completions;
}

}  // namespace zy
