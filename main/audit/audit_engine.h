#pragma once
// The commodity audit: the report for one code, the trade-mode rules, the required
// documents of one tariff line and the audit of one batch row.

#include "core/engine_message.h"
#include "core/records.h"
#include "core/tariff_db.h"

#include <QHash>

namespace zy {

// The audit of one code: the report with its colour and note flags, the documents of the last
// line audited, and the messages to show (a refused code, a database fault).
struct AuditReport : AuditResult {
    DocumentLists documents;
    EngineMessages messages;
    // False when the code was refused or a fault stopped the audit: the windows then keep their
    // busy text, as the old program did.
    bool completed = false;
};

// The documents of one tariff line under the audit choices.
struct RequiredDocuments {
    QString block;  // the report block of the line
    DocumentLists documents;
    AuditResult flags;  // the note flags set and the prohibited colour, when the line sets it
    EngineMessages messages;
};

// The audit of one batch row.
struct BatchRowAudit {
    QString gist;
    QString description;
    QString unit;
    bool found = false;            // a line of the code was found
    bool documentsListed = false;  // the documents step ran: `documents` hold the row's notes
    DocumentLists documents;
    bool noticeBuilt = false;  // the code was long enough for the run's notice to be built
    QString notice;
    AuditResult flags;
    EngineMessages messages;
};

class AuditEngine {
public:
    // categoryList: all rows of list8, opened once for the run and rescanned in memory.
    AuditEngine(TariffConnection& db, QueryCursor& categoryList) : db_(db), categoryList_(categoryList) {}

    // configuredColor: the report colour of the settings (the text font's colour).
    AuditReport AuditCode(const QString& codeText, const AuditChoices& choices,
                          std::uint32_t configuredColor);
    // The applicable control codes of a trade mode; its remarks go into `documents` (an unknown mode
    // replaces the remarks made so far).
    QString ResolveTradeMode(const QString& tradeModeText, bool specialZone, bool importing,
                             DocumentLists& documents, EngineMessages& messages);
    RequiredDocuments ListRequiredDocuments(const QString& controlCodes, const QString& chapter,
                                            const AuditChoices& choices, const QString& addmark);
    // `inputFile` and `taxNotes` go into the run's notice: the batch's input workbook and the remarks
    // of the row's tax step.
    BatchRowAudit AuditBatchRow(const QString& codeText, const AuditChoices& choices,
                                const QString& inputFile, const QString& taxNotes);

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
    static QString BatchNotice(const QString& tradeModeText, bool importing, const QString& inputFile,
                               const QString& notes);
    void ShowDbError(const DbError& e);
    // A lookup of the document rules, answered from the connection's memory after its first run.
    QueryCursor Lookup(const QString& sql, const QVariantList& params);

    // The documents step's list of the code being audited, before it returns them.
    QString ListDocuments(const QString& controlCodes, const QString& chapter, const AuditChoices& choices,
                          const QString& addmark);

    TariffConnection& db_;
    QueryCursor& categoryList_;
    // What the routine being run has found so far.
    AuditResult result_;
    DocumentLists docs_;
    EngineMessages messages_;
};

// What a caller that talks to the person does around AuditCode: the busy text, the audit, its
// messages shown, and "Ready..." once it completed (a refused code keeps the busy text).
AuditReport AuditAndTell(AuditEngine& engine, Desktop& desktop, const QString& codeText,
                         const AuditChoices& choices, std::uint32_t configuredColor);

}  // namespace zy
