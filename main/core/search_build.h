#pragma once
// The search tables that the name search reads, made by build-db from the loaded tables
// charfold, everyday, hsdesc and zy.

namespace SQLite {
class Database;
}

namespace zy {

// zyfold: every line's folded name; everydaykey: folded everyday word -> line; hsline: HS
// heading or subheading -> line; hsfts: the English texts as a full-text index (FTS5,
// Porter stemming, so "bicycle" finds "Bicycles"); searchinfo: an id of this build.
void BuildSearchTables(SQLite::Database& db);

}  // namespace zy
