#pragma once
// One worksheet of a workbook as the batch run sees it: a header row of column names
// and data rows of plain cells.

#include <QString>
#include <QStringList>

#include <vector>

namespace zy {

struct WorkbookCell {
    enum class Type { Empty, Text, Number };
    Type type = Type::Empty;
    QString text;
    double number = 0;

    static WorkbookCell fromText(const QString& value) { return {Type::Text, value, 0}; }
    static WorkbookCell fromNumber(double value) { return {Type::Number, {}, value}; }
    bool isEmpty() const { return type == Type::Empty; }
    bool operator==(const WorkbookCell&) const = default;
};

struct Worksheet {
    QString name;
    QStringList columns;                          // the first row; a column without a name has the empty text
    std::vector<std::vector<WorkbookCell>> rows;  // the rows below it

    // Position of the named column, letter case ignored; -1 when there is none.
    int column(const QString& columnName) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(columnName, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
};

}  // namespace zy
