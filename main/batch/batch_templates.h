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
// The last column of both output templates: how many dual-use catalogue entries and precursor
// chemicals name the row's line. Optional in a user's output sheet.
inline const QString kBatchControlledColumn = QStringLiteral("Controlled_Entries");
// Columns of the output templates "output.dat" (with the taxes) and "outputE.dat".
QStringList BatchTemplateColumns(bool withTax);

// Writes "input.dat", "input.xls", "output.dat" and "outputE.dat" into the folder.
// False with `error` set when a file could not be written.
bool WriteBatchTemplates(const QString& folder, QString* error);

}  // namespace zy
