#pragma once
// The commodity audit: the report for one code, the trade-mode rules, the required
// documents of one tariff line and the audit of one batch row.

#include "core/desktop.h"
#include "core/records.h"
#include "core/tariff_db.h"

namespace zy {

class AuditEngine {
public:
    // categoryList: all rows of list8, opened once for the run and rescanned in memory.
    AuditEngine(TariffConnection& db, Records& records, Desktop& desktop, QueryCursor& categoryList)
        : db_(db), records_(records), desktop_(desktop), categoryList_(categoryList) {}

    // Leaves the report in records.auditResult; the configured colour is
    // records.displaySettings.text.color.
    void AuditCode(const QString& codeText, const QString& tradeModeText, bool isNew, bool importing,
                   bool specialZone, const QString& originText);
    QString ResolveTradeMode(const QString& tradeModeText, bool specialZone, bool importing);
    QString ListRequiredDocuments(const QString& controlCodes, const QString& chapter, const QString& tradeModeText,
                                  bool isNew, bool importing, bool specialZone, const QString& addmark,
                                  const QString& originText);
    // Returns the row's gist text; fills records.batchRowResult.
    QString AuditBatchRow(const QString& codeText, const QString& tradeModeText, bool isNew, bool importing,
                          bool specialZone, const QString& originText);

private:
    TariffConnection& db_;
    Records& records_;
    Desktop& desktop_;
    QueryCursor& categoryList_;
};

}  // namespace zy
