#pragma once
// The one lookup of the tariff lines (table zy) of a code, in table order.

#include "core/tariff_db.h"

#include <QString>

namespace zy {

enum class LineMatch {
    Prefix,    // every line whose eight-digit number begins with the code
    Heading8,  // the lines of the eight-digit number formed by the code's first eight characters
    Exact,     // the line of the first eight characters and the rest as its sub-code
};

// `columns`: the select list; `limit` 0 for no limit; `orderBy` the order (table order by default).
// A line that differs from another line of its code only by the tariff quota (the same name,
// one needing the quota certificate, supervision letter t) is marked after its name:
// "（配額內）" or "（配額外）"; any other line gets an empty text. The SQL expression for
// the line of the statement's `table` (a name or an alias of zy).
QString QuotaMarkSql(const QString& table);

QueryCursor FindTariffLines(TariffConnection& db, const QString& code, LineMatch match,
                            const QString& columns = QStringLiteral("*"), int limit = 0,
                            const QString& orderBy = QStringLiteral("rowid"));

}  // namespace zy
