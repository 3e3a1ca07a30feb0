#pragma once
// The batch workbook files of the program folder: the empty input template, an example
// input workbook and the two output templates.

#include <QString>

namespace zy {

// Writes "input.dat", "input.xls", "output.dat" and "outputE.dat" into the folder.
// False with `error` set when a file could not be written.
bool WriteBatchTemplates(const QString& folder, QString* error);

}  // namespace zy
