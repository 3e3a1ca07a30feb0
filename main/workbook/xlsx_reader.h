#pragma once
// Reads one worksheet of an Office Open XML workbook (.xlsx), as saved by a current
// spreadsheet application: a zip archive of XML parts.

#include "workbook/workbook.h"

#include <QString>

#include <optional>

namespace zy {

// The sheet named `sheetName` (letter case ignored) of the .xlsx workbook at `path`, with the
// same shape as ReadWorksheet gives for .xls: the first row as the column names, the rows
// below as data, every row as wide as the sheet. Shared and inline strings, formula results
// and errors read as text, booleans as "TRUE" or "FALSE", numbers as numbers (dates too).
// nullopt with `error` set when the file is no such workbook, damaged or too large, or has no
// such sheet.
std::optional<Worksheet> ReadXlsxWorksheet(const QString& path, const QString& sheetName, QString* error);

}  // namespace zy
