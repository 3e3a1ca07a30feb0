#pragma once
// The batch workbook files of the program folder: the empty input template, an example
// input workbook and the two output templates.

#include <QString>
#include <QStringList>

namespace zy {

// Columns of the "input" sheet, in the order the templates show them.
QStringList BatchInputColumns();
// Columns of the "output" sheet: the first eight always, the rest only with the taxes.
QStringList BatchOutputColumns();
constexpr int kBatchOutputColumnsWithoutTax = 8;

// Writes "input.dat", "input.xls", "output.dat" and "outputE.dat" into the folder.
// False with `error` set when a file could not be written.
bool WriteBatchTemplates(const QString& folder, QString* error);

}  // namespace zy
