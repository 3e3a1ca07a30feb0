#pragma once
// Workbooks in the tests: .xlsx files made with the packaged zip library, and what the real
// readers a user has (python3-xlrd, LibreOffice) see in a workbook.

#include "workbook/workbook.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace zytest {

using Cells = std::vector<std::vector<zy::WorkbookCell>>;

// A zip archive of the named parts.
void WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts);

// An .xlsx workbook with one sheet per entry: texts as shared strings, numbers as numbers,
// empty cells left out; `sheetXml` replaces a sheet's cell XML when given (raw <sheetData>).
struct XlsxSheet {
    QString name;
    Cells rows;            // the first row too
    QByteArray sheetData;  // when not empty: the <sheetData> element as written
};
void WriteXlsx(const QString& path, const std::vector<XlsxSheet>& sheets,
               const QByteArray& sharedStringsXml = {});

// The cells of the first sheet as python3-xlrd reads them (empty trailing cells as empty).
Cells XlrdCells(const QString& path);

// The first sheet converted to CSV by LibreOffice (headless, in a profile of its own under
// `scratch`), one list of texts per row.
std::vector<std::vector<QString>> LibreOfficeCsv(const QString& path, const QString& scratch);

// `path` converted by LibreOffice (headless, a profile of its own under `scratch`) into the
// format of `extension` ("xls"); the new file's path, in `scratch`.
QString LibreOfficeConvert(const QString& path, const QString& extension, const QString& scratch);

// The header row and rows of a sheet as one grid of cells.
Cells Grid(const zy::Worksheet& sheet);

std::string Show(const zy::WorkbookCell& cell);

}  // namespace zytest
