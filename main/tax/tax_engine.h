#pragma once
// The tax engine: duty rate selection by origin and agreement, the amounts, and the
// price-terms arithmetic and report of the tax calculator.

#include "core/desktop.h"
#include "core/records.h"
#include "core/tariff_db.h"

namespace zy {

class TaxEngine {
public:
    TaxEngine(TariffConnection& db, Records& records, Desktop& desktop)
        : db_(db), records_(records), desktop_(desktop) {}

    // Leaves records.taxResult and records.documentLists.notesText.
    void ComputeTax(const QString& codeText, double quantity, double unitValue, const QString& origin,
                    bool importing);

private:
    TariffConnection& db_;
    Records& records_;
    Desktop& desktop_;
};

}  // namespace zy
