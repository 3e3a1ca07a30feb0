#pragma once
// The catalogue tree of the code query window: sections and chapters at the top level in
// catalogue-number order, each chapter followed by its four-digit headings in table order.

#include "core/tariff_db.h"

#include <QString>
#include <optional>
#include <vector>

namespace zy {

struct CatalogNode {
    QString key;  // "a" + catalogue number (section or chapter), "A" + heading code
    QString text;
    int parent = -1;  // index of the chapter node, -1 at the top level
};

struct CatalogTree {
    std::vector<CatalogNode> nodes;  // every parent before its children
    std::optional<QString> error;    // the description of the error that ended the reading
};

// Reads catalog1 and, per chapter, its headings from session1. An error ends the reading;
// the nodes read so far are kept.
CatalogTree LoadCatalogTree(TariffConnection& db);

// The key's first character tells the kind; the test is case-sensitive.
inline bool IsCatalogEntryKey(const QString& key)
{
    return key.startsWith(QLatin1Char('a'));
}
inline bool IsHeadingKey(const QString& key)
{
    return key.startsWith(QLatin1Char('A'));
}

// The note of a section or chapter node; nullopt when note1 has none (or it cannot be read).
std::optional<QString> ReadCatalogNote(TariffConnection& db, const QString& key);

// What a click on a heading node searches for: the heading code at the start of its text.
inline QString HeadingSearchText(const QString& nodeText)
{
    return nodeText.left(4);
}

}  // namespace zy
