#include "core/tariff_lines.h"

namespace zy {

QString QuotaMarkSql(const QString& table)
{
    return QStringLiteral(
               "coalesce((select case when instr(%1.control_ma, 't') > 0 then '（配額內）' else '（配額外）' "
               "end "
               "from zy quota where quota.codehs = %1.codehs and quota.rowid <> %1.rowid and quota.name = "
               "%1.name "
               "and (instr(quota.control_ma, 't') > 0) <> (instr(%1.control_ma, 't') > 0) limit 1), '')")
        .arg(table);
}

QueryCursor FindTariffLines(TariffConnection& db, const QString& code, LineMatch match,
                            const QString& columns, int limit, const QString& orderBy)
{
    QString where;
    QVariantList values;
    switch (match) {
        case LineMatch::Prefix: {
            const PrefixMatch prefix = MatchPrefix(QStringLiteral("codehs"), code);
            where = prefix.condition;
            values = prefix.values;
            break;
        }
        case LineMatch::Heading8:
            where = QStringLiteral("codehs = ?");
            values = {code.left(8)};
            break;
        case LineMatch::Exact:
            where = QStringLiteral("codehs = ? and code_s = ?");
            values = {code.left(8), code.mid(8)};
            break;
    }
    // In table order (rowid) unless asked: the code index would give the lines in code order.
    QString sql = QStringLiteral("select %1 from zy where %2 order by %3").arg(columns, where, orderBy);
    if (limit > 0) sql += QStringLiteral(" limit %1").arg(limit);
    return db.query(sql, values);
}

}  // namespace zy
