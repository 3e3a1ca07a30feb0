#include "codequery/catalog_tree.h"

namespace zy {

CatalogTree LoadCatalogTree(TariffConnection& db)
{
    CatalogTree tree;
    try {
        QueryCursor catalog =
            db.query(QStringLiteral("select catalogno,catach,catana from catalog1 order by catalogno"));
        tree.nodes.reserve(static_cast<size_t>(catalog.rowCount()) * 12);
        for (; !catalog.atEnd(); catalog.next()) {
            const QString no = catalog.text(QStringLiteral("catalogno")).trimmed();
            CatalogNode entry{QStringLiteral("a") + no.left(4),
                              catalog.text(QStringLiteral("catach")) + catalog.text(QStringLiteral("catana")),
                              -1};
            const QString chapter = no.mid(2, 2);
            if (chapter == QLatin1String("00")) {
                tree.nodes.push_back(std::move(entry));
                continue;
            }
            // The headings come in table order (rowid), not in the order of the code index.
            QueryCursor headings =
                db.query(QStringLiteral("select codehs,name from session1 where codehs like ? "
                                        "order by rowid"),
                         {chapter + QLatin1Char('%')});
            const int parent = static_cast<int>(tree.nodes.size());
            tree.nodes.push_back(std::move(entry));
            for (; !headings.atEnd(); headings.next()) {
                const QString code = headings.text(QStringLiteral("codehs"));
                const QString name = headings.text(QStringLiteral("name"));
                // An English heading text stands apart from its code.
                const bool latin = !name.isEmpty() && name.front().unicode() < 128 && name.front().isLetter();
                tree.nodes.push_back({QStringLiteral("A") + code,
                                      code + (latin ? QStringLiteral(" ") : QString()) + name, parent});
            }
        }
    } catch (const DbError& e) {
        tree.error = e.description();
    }
    return tree;
}

std::optional<QString> ReadCatalogNote(TariffConnection& db, const QString& key)
{
    try {
        QueryCursor c = db.query(QStringLiteral("select note from note1 where catalogno = ? order by rowid"),
                                 {key.mid(1, 4)});
        if (c.atEnd() || c.isNull(QStringLiteral("note"))) return std::nullopt;
        return c.text(QStringLiteral("note"));
    } catch (const DbError&) {
        return std::nullopt;
    }
}

}  // namespace zy
