#pragma once
// One worksheet of a workbook as the batch run sees it: a header row of column names
// and data rows of plain cells.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zy {

struct WorkbookCell {
    // Error: a formula whose result the file does not hold (never calculated); an error result
    // such as "#DIV/0!" is a Text, as the spreadsheet shows it.
    enum class Type { Empty, Text, Number, Error };
    Type type = Type::Empty;
    QString text;
    double number = 0;

    static WorkbookCell fromText(const QString& value) { return {Type::Text, value, 0}; }
    static WorkbookCell fromNumber(double value) { return {Type::Number, {}, value}; }
    static WorkbookCell fromError(const QString& shown) { return {Type::Error, shown, 0}; }
    bool isEmpty() const { return type == Type::Empty; }
    bool operator==(const WorkbookCell&) const = default;
};

// A block of merged cells: only its first cell holds the value. Rows count from the header
// row (0), columns from 0, both ends included.
struct CellRange {
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool operator==(const CellRange&) const = default;
};

struct Worksheet {
    QString name;
    QStringList columns;                          // the first row; a column without a name has the empty text
    std::vector<std::vector<WorkbookCell>> rows;  // the rows below it
    std::vector<CellRange> merged;

    // Position of the named column, letter case ignored; -1 when there is none.
    int column(const QString& columnName) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(columnName, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
};

}  // namespace zy
