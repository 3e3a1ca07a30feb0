#pragma once
// The commodity audit: the report for one code, the trade-mode rules, the required
// documents of one tariff line and the audit of one batch row.

#include "core/desktop.h"
#include "core/records.h"
#include "core/tariff_db.h"

#include <QHash>

namespace zy {

class AuditEngine {
public:
    // categoryList: all rows of list8, opened once for the run and rescanned in memory.
    AuditEngine(TariffConnection& db, Records& records, Desktop& desktop, QueryCursor& categoryList)
        : db_(db), records_(records), desktop_(desktop), categoryList_(categoryList)
    {
    }

    // Leaves the report in records.auditResult; the configured colour is
    // records.displaySettings.text.color.
    void AuditCode(const QString& codeText, const QString& tradeModeText, bool isNew, bool importing,
                   bool specialZone, const QString& originText);
    QString ResolveTradeMode(const QString& tradeModeText, bool specialZone, bool importing);
    QString ListRequiredDocuments(const QString& controlCodes, const QString& chapter,
                                  const QString& tradeModeText, bool isNew, bool importing, bool specialZone,
                                  const QString& addmark, const QString& originText);
    // Returns the row's gist text; fills records.batchRowResult.
    QString AuditBatchRow(const QString& codeText, const QString& tradeModeText, bool isNew, bool importing,
                          bool specialZone, const QString& originText);

private:
    // The zy rows of a cleaned code of 4 to 10 characters, in the forms of the single audit.
    QueryCursor FindLines(const QString& code);
    // Step 3b: the documents of one applicable control code.
    void ApplyControlRule(QChar code, const QString& controlCodes, const QString& applicable, bool isNew,
                          const QString& addmark);
    // The two certification documents of control code "A" (and of "C" without "A").
    void AddCertification(const QString& applicable, const QString& addmark);
    // The catalogue names of the marks, each once.
    void AddCatalogues(const QString& marks);
    QString AssembleBlock(bool importing) const;
    QString BatchNotice(const QString& tradeModeText, bool importing) const;
    void ShowDbError(const DbError& e);
    // A lookup of the document rules, answered from the connection's memory after its first run.
    QueryCursor Lookup(const QString& sql, const QVariantList& params);

    TariffConnection& db_;
    Records& records_;
    Desktop& desktop_;
    QueryCursor& categoryList_;
};

}  // namespace zy
