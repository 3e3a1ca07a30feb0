#pragma once
// Reads one worksheet of an Excel 97-2003 (or Excel 5.0/95) workbook.

#include "workbook/workbook.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zy {

// The sheet named `sheetName` (letter case ignored) of the workbook at `path`: its first row
// as the column names, the rows below as data, every row as wide as the sheet. Dates and
// times read as their text. nullopt with `error` set when the file is missing, unreadable,
// no such workbook or damaged, or has no such sheet.
std::optional<Worksheet> ReadWorksheet(const QString& path, const QString& sheetName, QString* error);

// Positions of the named columns, in the order asked; nullopt with `error` naming the first
// column the sheet lacks.
std::optional<std::vector<int>> FindColumns(const Worksheet& sheet, const QStringList& names, QString* error);

}  // namespace zy
