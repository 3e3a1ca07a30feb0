#pragma once
// The code and name search of the code query window: codes that begin with the typed text
// and names that contain it, in the combined code table or the classification table.

#include "core/bound_query_grid.h"
#include "core/desktop.h"
#include "core/tariff_db.h"

#include <QString>
#include <QVariantList>
#include <optional>

namespace zy {

enum class SearchTable { Zy, Class1 };

// The text a search looks for: apostrophes removed, blanks trimmed.
QString CleanSearchText(const QString& text);

struct SearchStatement {
    QString sql;
    QVariantList params;    // code pattern, name pattern (the code pattern alone for a code)
    bool codeOnly = false;  // the text was a code: no name is searched
};

// The statement for a search text: apostrophes removed, blanks trimmed, the code pattern
// cut to 8 characters, the name pattern whole. Digits grouped by dots or blanks are a code:
// the code pattern alone, without them. Nullopt when nothing is left to search for.
std::optional<SearchStatement> BuildSearchStatement(const QString& text, SearchTable table);

// The grid's columns for a table and the settings section of their widths.
int GridColumnCount(SearchTable table);
// The column widths themselves are read and written by core/settings_file.
QString GridWidthSection(int columnCount);  // "B" below 4 columns, else "A"

enum class SearchOutcome {
    NothingToSearch,  // the text was empty once cleaned: no query, the status untouched
    Done,             // the grid shows the result (re-queried or kept)
    Failed,           // the error was shown
};

// SearchCodes without the column widths: status texts of both main windows, the statement,
// the grid's rows (no re-query for the statement already shown) and the "nothing found"
// message, which an empty result shows again on a repeated search.
SearchOutcome SearchCodes(BoundQueryGrid& grid, Desktop& desktop, const QString& text, SearchTable table);

// For the grid's current row: the code put into the search box (code and sub-code, or the
// code alone for the classification table or a row without sub-code), and the rates shown
// below the audit report (empty for the classification table).
QString GridRowCode(const QueryCursor& row, SearchTable table);
QString GridRowRates(const QueryCursor& row, SearchTable table);

}  // namespace zy
