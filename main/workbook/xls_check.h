#pragma once
// Our own look at an .xls file before FreeXL reads it. FreeXL 1.0.6 trusts the chains,
// lengths and sizes a file declares; a damaged or hostile file can make it loop, read past a
// record or exhaust memory. What it would trip on is refused here; what this check does not
// know is left to FreeXL (which a user's file meets only in a child process).

#include "workbook/workbook.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace zy {

enum class XlsCheck {
    Ok,           // nothing found that FreeXL cannot read; also anything that is no compound document
    Damaged,      // a chain loops or leaves the file, a name, string or record overruns its bounds
    TextTooLong,  // a shared string goes on past the record after the one it starts in
};

// Every chain is bounded by the file's own sector count, so the check takes time and memory
// in proportion to the file's size whatever it declares.
XlsCheck CheckXlsFile(const QByteArray& file);

// What FreeXL does not give of a sheet: the results that formula cells keep in the file, and
// the merged blocks. Cells by (row, column) from 0.
struct XlsSheetExtras {
    std::map<std::pair<int, int>, WorkbookCell> formulas;
    std::vector<CellRange> merged;
};
// For the named sheet (letter case ignored) of a file CheckXlsFile found Ok; nullopt when the
// file or the sheet is not found.
std::optional<XlsSheetExtras> ReadXlsSheetExtras(const QByteArray& file, const QString& sheetName);

}  // namespace zy
