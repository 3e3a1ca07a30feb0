#pragma once
// The tables of the tariff database as the program reads them, and the indexes its
// lookups need. zytool build-db loads the CSV folder against this list.

#include <string>
#include <vector>

namespace zy {

enum class ColumnType { Text, Number };

struct ColumnDef {
    const char* name;
    ColumnType type;
    // Added to a table of 2004 later: a database of an older vintage may lack it.
    bool later = false;
};

struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;
    // Each entry is one index: a comma-separated column list.
    std::vector<const char*> indexes;
};

const std::vector<TableDef>& TariffTables();
const TableDef* FindTable(const std::string& name);  // case-insensitive
// Tables every tariff database has held since 2004; the others came with today's rules.
bool InEveryVintage(const TableDef& table);

}  // namespace zy
