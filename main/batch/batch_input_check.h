#pragma once
// Cells of the input the run cannot take as they stand: a formula whose result the file does
// not hold, or a required cell left empty because it lies inside a merged block (only the
// block's first cell holds the value). Read as empty, such a row would be audited with no code
// or a quantity of 0 and pass for done.

#include "workbook/workbook.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zy {

// "B3": a cell's name as a spreadsheet shows it; row and column from 0, the header row 0.
QString CellName(int row, int column);

// One message per problem cell of the data row `rowIndex` (0: the first row below the header),
// each naming the file, the sheet row, the column and the cell. `readColumns`: positions of the
// columns the run reads; `required`: those of them a merged block must not leave empty.
QStringList BatchRowProblems(const Worksheet& sheet, size_t rowIndex, const std::vector<int>& readColumns,
                             const std::vector<int>& required, const QString& file);

}  // namespace zy
