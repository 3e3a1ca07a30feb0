#include "batch/batch_input_check.h"

#include "core/safe_file.h"

#include <algorithm>

namespace zy {

QString CellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

QStringList BatchRowProblems(const Worksheet& sheet, size_t rowIndex, const std::vector<int>& readColumns,
                             const std::vector<int>& required, const QString& file)
{
    QStringList problems;
    if (rowIndex >= sheet.rows.size()) return problems;
    const std::vector<WorkbookCell>& row = sheet.rows[rowIndex];
    const int sheetRow = int(rowIndex) + 1;  // the header is row 0
    auto where = [&](int column) {
        return QStringLiteral("活頁簿 '%1' 第 %2 列的 %3 欄（儲存格 %4）")
            .arg(Shown(file))
            .arg(sheetRow + 1)
            .arg(sheet.columns.value(column), CellName(sheetRow, column));
    };
    for (int column : readColumns) {
        if (column < 0) continue;
        const WorkbookCell cell = size_t(column) < row.size() ? row[size_t(column)] : WorkbookCell();
        if (cell.type == WorkbookCell::Type::Error) {
            problems.append(
                where(column) +
                QStringLiteral("是公式，檔案中沒有它的計算結果；請在試算表程式中重新計算並存檔。"));
            continue;
        }
        const bool blank = cell.isEmpty() || (cell.type == WorkbookCell::Type::Text && cell.text.isEmpty());
        if (!blank || std::find(required.begin(), required.end(), column) == required.end()) continue;
        for (const CellRange& block : sheet.merged) {
            if (!block.contains(sheetRow, column) ||
                (block.firstRow == sheetRow && block.firstColumn == column))
                continue;
            problems.append(where(column) +
                            QStringLiteral("在合併儲存格 %1:%2 之中，是空的；請取消合併並在每一列填上值。")
                                .arg(CellName(block.firstRow, block.firstColumn),
                                     CellName(block.lastRow, block.lastColumn)));
            break;
        }
    }
    return problems;
}

}  // namespace zy
