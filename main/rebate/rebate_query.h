#pragma once
// The export rebate query: a code prefix, a name fragment or both over the rebate catalogue
// cm2003, shown in a result grid with nine columns.

#include "core/bound_query_grid.h"
#include "core/desktop.h"
#include "core/tariff_db.h"

#include <QString>
#include <QVariantList>
#include <optional>

namespace zy {

// The grid's column count and the settings section of its widths.
inline constexpr int kRebateColumnCount = 9;
inline const QString kRebateWidthSection = QStringLiteral("CKTS");

// The code box loses every full stop, blank and apostrophe; the name box every apostrophe and
// blank (inner blanks too). Both are trimmed first.
QString CleanRebateCode(const QString& text);
QString CleanRebateName(const QString& text);

struct RebateStatement {
    QString sql;
    QVariantList params;  // the LIKE patterns, code first
    QString description;  // what the "nothing found" message names
};

// The statement for the two boxes as typed; nullopt when both are empty once cleaned.
std::optional<RebateStatement> BuildRebateQuery(const QString& codeText, const QString& nameText);

// The "nothing found" message for a statement's description.
QString NoRebateRowsMessage(const QString& description);

enum class RebateOutcome {
    NothingToQuery,  // both boxes empty once cleaned: nothing happens, no message
    Refreshed,       // a new statement ran; the caller sets the columns
    Unchanged,       // the statement already shown: no re-query
    Failed,          // the error was shown; the grid keeps what it showed
};

// RunRebateQuery without the column widths: the statement, the grid's rows and the
// "nothing found" message, which an empty result shows again on a repeated query.
RebateOutcome RunRebateQuery(BoundQueryGrid& grid, Desktop& desktop, const QString& codeText,
                             const QString& nameText);

// The code the audit result window audits for the grid's current row: the first 8
// characters of its 商品編碼.
QString RebateRowCode(const QueryCursor& row);

}  // namespace zy
