#include "codequery/code_search.h"

#include "codequery/name_search.h"

#include "core/records.h"
#include "core/tariff_lines.h"
#include "core/text_util.h"

#include <QRegularExpression>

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
    const QString select =
        table == SearchTable::Class1
            ? QStringLiteral("select codehs as 商品編碼,code_s as 子碼,name as 稅則條目 from class1 ")
            : QStringLiteral("select codehs as 商品編碼,code_s as 子碼,name || ") +
                  QuotaMarkSql(QStringLiteral("zy")) +
                  QStringLiteral(
                      " as 稅則條目,low_rate as 優惠關稅,HIGH_RATE as 普通關稅,TAX_RATE AS 增值稅,"
                      "reg_rate as 消費稅,out_rate as 出口關稅,control_ma as 監管代碼 from zy ");
    const QString order = QStringLiteral(" order by codehs,code_s");
    // The typed text is bound as LIKE patterns, so it can only ever act as a pattern.
    SearchStatement st;
    // Digits, perhaps grouped with dots or blanks as codes are written ("8471.30"), are a code:
    // a name that mentions the digits does not stand before the lines of that code.
    static const QRegularExpression kCode(QStringLiteral("^[0-9][0-9. ]*$"));
    if (kCode.match(cleaned).hasMatch()) {
        st.codeOnly = true;
        st.params = {RemoveChars(cleaned, QStringLiteral(". ")).left(8) + QLatin1Char('%')};
        st.sql = select + QStringLiteral("where codehs like ?") + order;
        return st;
    }
    st.params = {cleaned.left(8) + QLatin1Char('%'), QLatin1Char('%') + cleaned + QLatin1Char('%')};
    st.sql = select + QStringLiteral("where codehs like ? or name like ?") + order;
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
    std::optional<SearchStatement> st = BuildSearchStatement(text, table);
    if (!st) return SearchOutcome::NothingToSearch;
    desktop.setStatusText(QStringLiteral("正在查找，請稍候..."));
    try {
        // The combined table's search also finds the text in the other script, as an
        // everyday word and in English; the plain result stays as one block in code order.
        // A code is looked for as a code only.
        if (table == SearchTable::Zy && !st->codeOnly) {
            if (std::optional<SearchStatement> wide =
                    WidenedSearchStatement(grid.connection(), CleanSearchText(text), *st))
                st = std::move(wide);
        }
        grid.show(st->sql, st->params);
    } catch (const DbError& e) {
        desktop.message(kAppTitle, e.description(), MessageIcon::Critical);
        desktop.setStatusText(QStringLiteral("Ready..."));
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
