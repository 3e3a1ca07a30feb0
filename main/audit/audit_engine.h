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

    // Note #2 under the bundled data's used-machinery rule, or the 2004 text without it.
    QString UsedMachineryNote();

private:
    // One row of the letter table: the current meaning of a supervision letter.
    struct LetterRule {
        QString side;  // 進口, 出口 or 進出口
        QString doc;   // what the audit lists; empty: nothing
        QString cond;  // "used": used goods only; "targeted": destinations of letterdest only
        bool ban = false;
    };
    // The letter table, empty when the database has none: then the built-in 2004 names apply.
    QHash<QChar, LetterRule> LetterRules();
    // Step 3b under the letter table.
    void ApplyLetterRule(QChar code, const LetterRule& rule, const QString& applicable, bool isNew,
                         bool importing, const QString& addmark, const QString& originText);
    // The text of a docrule key, or the fallback when the database has no such rule.
    QString DocRule(const QString& key, const QString& fallback);
    bool HasTable(const QString& name);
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
