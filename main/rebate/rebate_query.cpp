#include "rebate/rebate_query.h"

#include "core/records.h"
#include "core/settings_file.h"
#include "core/text_util.h"

namespace zy {

namespace {

// The select list as the window has always had it: its aliases are the grid's captions.
const QString kSelectList = QStringLiteral(
    "select codehs as 商品編碼,name1 as 商品名稱 ,tsrate as 退稅率 ,unit1  as 單位,taxtype  as 稅種 ,"
    "taxrate as 增值稅徵稅率 ,xf as 消費稅徵稅率從量定額,xfrate as  消費稅徵稅率從價定率,bs as 基本商品標識  "
    "from cm2003");

}  // namespace

QString CleanRebateCode(const QString& text)
{
    return CleanCode(TrimBlanks(text));
}

QString CleanRebateName(const QString& text)
{
    return RemoveChars(TrimBlanks(text), QStringLiteral("' "));
}

std::optional<RebateStatement> BuildRebateQuery(const QString& codeText, const QString& nameText)
{
    const QString code = CleanRebateCode(codeText);
    const QString name = CleanRebateName(nameText);
    if (code.isEmpty() && name.isEmpty()) return std::nullopt;
    // The boxes are bound as LIKE patterns: a typed "%" or "_" stays a wildcard, nothing
    // typed can change the statement.
    RebateStatement st;
    QString where;
    if (!code.isEmpty()) {
        where = QStringLiteral("codehs like ?");
        st.params << code + QLatin1Char('%');
        st.description = QStringLiteral("商品編碼=") + code;
    }
    if (!name.isEmpty()) {
        where += (where.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("name1 like ?");
        st.params << QLatin1Char('%') + name + QLatin1Char('%');
        st.description += (st.description.isEmpty() ? QString() : QStringLiteral(" 且 ")) +
                          QStringLiteral("商品名稱=") + name;
    }
    st.sql = kSelectList + QStringLiteral(" where ") + where + QStringLiteral(" order by codehs");
    return st;
}

QString NoRebateRowsMessage(const QString& description)
{
    return QStringLiteral("沒有符合") + description + QStringLiteral("的條目！");
}

RebateOutcome RunRebateQuery(BoundQueryGrid& grid, Desktop& desktop, const QString& codeText,
                             const QString& nameText)
{
    const std::optional<RebateStatement> st = BuildRebateQuery(codeText, nameText);
    if (!st) return RebateOutcome::NothingToQuery;
    bool ran = false;
    try {
        ran = grid.show(st->sql, st->params);
    } catch (const DbError& e) {
        desktop.message(kAppTitle, e.description(), MessageIcon::Critical);
        return RebateOutcome::Failed;
    }
    if (grid.rows().rowCount() == 0)
        desktop.message(kAppTitle, NoRebateRowsMessage(st->description), MessageIcon::Information);
    return ran ? RebateOutcome::Refreshed : RebateOutcome::Unchanged;
}

QString RebateRowCode(const QueryCursor& row)
{
    return row.text(QStringLiteral("商品編碼")).left(8);
}

}  // namespace zy
