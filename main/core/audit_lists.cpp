#include "core/audit_lists.h"

namespace zy {

QStringList LoadCodeList(TariffConnection& db)
{
    QueryCursor c = db.query(QStringLiteral("select codehs, code_s from zy order by codehs, code_s"));
    QStringList codes;
    codes.reserve(c.rowCount());
    for (; !c.atEnd(); c.next()) codes << c.text(QStringLiteral("codehs")) + c.text(QStringLiteral("code_s"));
    return codes;
}

QStringList LoadTradeModes(TariffConnection& db, TradeOrder order)
{
    QueryCursor c =
        db.query(order == TradeOrder::ByInd ? QStringLiteral("select * from trade order by ind")
                                            : QStringLiteral("select * from trade order by rowid"));
    QStringList items;
    for (; !c.atEnd(); c.next()) items << c.text(QStringLiteral("code")) + c.text(QStringLiteral("trade"));
    return items;
}

QStringList LoadCountries(TariffConnection& db)
{
    // Table order (rowid), which the index on namech would not give.
    QueryCursor c = db.query(QStringLiteral("select * from country1 order by rowid"));
    QStringList items;
    for (; !c.atEnd(); c.next()) items << c.text(QStringLiteral("namech"));
    return items;
}

int FindCodePrefix(const QStringList& items, const QString& prefix)
{
    // A plain scan: the list is not sorted by its item text when heading codes differ in
    // length, and 12,000 short comparisons take well under a millisecond.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].startsWith(prefix, Qt::CaseInsensitive)) return static_cast<int>(i);
    return -1;
}

}  // namespace zy
