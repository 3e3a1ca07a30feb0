#include "codequery/code_search.h"

#include "codequery/name_search.h"

#include "core/records.h"
#include "core/text_util.h"

namespace zy {

namespace {

const QString kCodeCol = QStringLiteral("商品編碼");
const QString kSubCodeCol = QStringLiteral("子碼");

}  // namespace

QString CleanSearchText(const QString& text)
{
    return TrimBlanks(RemoveChars(text, QStringLiteral("'")));
}

std::optional<SearchStatement> BuildSearchStatement(const QString& text, SearchTable table)
{
    const QString cleaned = CleanSearchText(text);
    if (cleaned.isEmpty()) return std::nullopt;
    // The typed text is bound as two LIKE patterns, so it can only ever act as a pattern.
    SearchStatement st;
    st.params = {cleaned.left(8) + QLatin1Char('%'), QLatin1Char('%') + cleaned + QLatin1Char('%')};
    if (table == SearchTable::Class1)
        st.sql = QStringLiteral(
            "select codehs as 商品編碼,code_s as 子碼,name as 稅則條目 from class1 "
            "where codehs like ? or name like ? order by codehs,code_s");
    else
        st.sql = QStringLiteral(
            "select codehs as 商品編碼,code_s as 子碼,name as 稅則條目,low_rate as 優惠關稅,"
            "HIGH_RATE as 普通關稅,TAX_RATE AS 增值稅,reg_rate as 消費稅,out_rate as 出口關稅,"
            "control_ma as 監管代碼 from zy where codehs like ? or name like ? order by codehs,code_s");
    return st;
}

int GridColumnCount(SearchTable table)
{
    return table == SearchTable::Class1 ? 3 : 9;
}

QString GridWidthSection(int columnCount)
{
    return columnCount < 4 ? QStringLiteral("B") : QStringLiteral("A");
}

SearchOutcome SearchCodes(BoundQueryGrid& grid, Desktop& desktop, const QString& text, SearchTable table)
{
    desktop.setStatusText(QStringLiteral("正在查找，請稍候..."));
    std::optional<SearchStatement> st = BuildSearchStatement(text, table);
    if (!st) return SearchOutcome::NothingToSearch;
    try {
        // The combined table's search also finds the text in the other script, as an
        // everyday word and in English; the plain result stays as one block in code order.
        if (table == SearchTable::Zy) {
            if (std::optional<SearchStatement> wide =
                    WidenedSearchStatement(grid.connection(), CleanSearchText(text), *st))
                st = std::move(wide);
        }
        grid.show(st->sql, st->params);
    } catch (const DbError& e) {
        desktop.message(kAppTitle, e.description(), MessageIcon::Critical);
        return SearchOutcome::Failed;
    }
    if (grid.rows().rowCount() == 0)
        desktop.message(kAppTitle, QStringLiteral("沒有找到符合條件的條目！"), MessageIcon::Information);
    desktop.setStatusText(QStringLiteral("Ready..."));
    return SearchOutcome::Done;
}

QString GridRowCode(const QueryCursor& row, SearchTable table)
{
    const QString code = row.text(kCodeCol);
    if (table == SearchTable::Class1) return code;
    return code + row.text(kSubCodeCol);
}

QString GridRowRates(const QueryCursor& row, SearchTable table)
{
    if (table == SearchTable::Class1) return QString();
    // Only the first label has a colon, as the result window has always shown it.
    return QStringLiteral("優惠關稅:") + row.text(QStringLiteral("優惠關稅")) +
           QStringLiteral("\r\n普通關稅") + row.text(QStringLiteral("普通關稅")) +
           QStringLiteral("\r\n增值稅") + row.text(QStringLiteral("增值稅")) + QStringLiteral("\r\n消費稅") +
           row.text(QStringLiteral("消費稅")) + QStringLiteral("\r\n出口關稅") +
           row.text(QStringLiteral("出口關稅"));
}

}  // namespace zy
