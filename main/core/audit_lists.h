#pragma once
// The lists of the audit windows, read from the tariff database: the code list, the trade
// modes and the countries; and the prefix search of the code list.

#include "core/tariff_db.h"

#include <QStringList>

namespace zy {

// Every commodity code of table zy, codehs followed directly by code_s, ordered by codehs
// then code_s. Raises DbError.
QStringList LoadCodeList(TariffConnection& db);

// One item per row of table trade, its code followed directly by its name: in the order of
// column ind, or in table order. Raises DbError.
enum class TradeOrder { ByInd, Table };
QStringList LoadTradeModes(TariffConnection& db, TradeOrder order);

// The namech of every row of table country1, in table order. Raises DbError.
QStringList LoadCountries(TariffConnection& db);

// Index of the first item that begins with `prefix`, letter case ignored; -1 when none does.
int FindCodePrefix(const QStringList& items, const QString& prefix);

}  // namespace zy
