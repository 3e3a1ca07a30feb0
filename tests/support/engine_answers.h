#pragma once
// The engines' answers kept where the tests read them: a test runs an engine through these
// wrappers, which leave each answer in an AnswerRecords and show the answer's messages through
// the test's desktop, so a test states the outcome it expects in one place.

#include "audit/audit_engine.h"
#include "core/engine_message.h"
#include "core/records.h"
#include "tax/tax_engine.h"

#include <QDate>
#include <optional>

namespace zytest {

struct BatchRowResult {
    QString description;
    QString unit;
};

struct AnswerRecords : zy::Records {
    zy::AuditResult auditResult;
    zy::DocumentLists documentLists;
    zy::TaxResult taxResult;
    zy::BatchOptions batchOptions;
    BatchRowResult batchRowResult;
};

class AuditAnswers {
public:
    AuditAnswers(zy::TariffConnection& db, AnswerRecords& records, zy::Desktop& desktop,
                 zy::QueryCursor& categoryList)
        : engine_(db, categoryList), records_(records), desktop_(desktop)
    {
    }

    static zy::AuditChoices Choices(const QString& trade, bool isNew, bool importing, bool specialZone,
                                    const QString& origin)
    {
        zy::AuditChoices c;
        c.tradeMode = trade;
        c.isNew = isNew;
        c.importing = importing;
        c.specialZone = specialZone;
        c.origin = origin;
        return c;
    }

    zy::AuditReport AuditCode(const QString& code, const QString& trade, bool isNew, bool importing,
                              bool specialZone, const QString& origin)
    {
        const zy::AuditReport r =
            zy::AuditAndTell(engine_, desktop_, code, Choices(trade, isNew, importing, specialZone, origin),
                             records_.displaySettings.text.color);
        records_.auditResult = r;
        if (r.completed || !r.reportText.isEmpty()) records_.documentLists = r.documents;
        return r;
    }

    QString ResolveTradeMode(const QString& trade, bool specialZone, bool importing)
    {
        zy::EngineMessages messages;
        const QString codes =
            engine_.ResolveTradeMode(trade, specialZone, importing, records_.documentLists, messages);
        zy::ShowMessages(desktop_, messages);
        return codes;
    }

    QString ListRequiredDocuments(const QString& controlCodes, const QString& chapter, const QString& trade,
                                  bool isNew, bool importing, bool specialZone, const QString& addmark,
                                  const QString& origin)
    {
        const zy::RequiredDocuments d = engine_.ListRequiredDocuments(
            controlCodes, chapter, Choices(trade, isNew, importing, specialZone, origin), addmark);
        records_.documentLists = d.documents;
        Merge(d.flags);
        zy::ShowMessages(desktop_, d.messages);
        return d.block;
    }

    // The run's notice takes the input file of records.batchOptions and the tax remarks left in
    // records.documentLists.
    QString AuditBatchRow(const QString& code, const QString& trade, bool isNew, bool importing,
                          bool specialZone, const QString& origin)
    {
        const zy::BatchRowAudit row =
            engine_.AuditBatchRow(code, Choices(trade, isNew, importing, specialZone, origin),
                                  records_.batchOptions.inputFile, records_.documentLists.notesText);
        records_.batchRowResult = {row.description, row.unit};
        if (row.noticeBuilt) records_.auditResult.reportText = row.notice;
        if (row.documentsListed) records_.documentLists = row.documents;
        Merge(row.flags);
        zy::ShowMessages(desktop_, row.messages);
        return row.gist;
    }

    QString UsedMachineryNote() { return engine_.UsedMachineryNote(); }

private:
    void Merge(const zy::AuditResult& flags)
    {
        zy::AuditResult& r = records_.auditResult;
        r.noteCcc |= flags.noteCcc;
        r.noteUsedMachinery |= flags.noteUsedMachinery;
        r.noteCccNotInspected |= flags.noteCccNotInspected;
        if (flags.reportColor == zy::kProhibitedColor) r.reportColor = zy::kProhibitedColor;
    }

    zy::AuditEngine engine_;
    AnswerRecords& records_;
    zy::Desktop& desktop_;
};

class TaxAnswers {
public:
    TaxAnswers(zy::TariffConnection& db, AnswerRecords& records, zy::Desktop& desktop)
        : engine_(db, desktop), records_(records), desktop_(desktop)
    {
    }

    // The declaration date of the computations that follow; invalid: today.
    void setToday(const QDate& day) { day_ = day; }

    zy::TaxOutcome ComputeTax(const QString& code, double quantity, double unitValue, const QString& origin,
                              bool importing, std::optional<double> quantity2 = std::nullopt)
    {
        zy::TaxQuery q;
        q.code = code;
        q.quantity = quantity;
        q.quantity2 = quantity2;
        q.unitValue = unitValue;
        q.origin = origin;
        q.importing = importing;
        // The engine's own default is the desktop's clock; these tests ran on the real one.
        q.declarationDate = day_.isValid() ? day_ : QDate::currentDate();
        const zy::TaxOutcome out = engine_.ComputeTax(q);
        Keep(out);
        zy::ShowMessages(desktop_, out.messages);
        return out;
    }

    zy::TaxCalcOutcome CalculateTax(zy::TaxCalcInput in)
    {
        if (!in.declarationDate.isValid()) in.declarationDate = day_.isValid() ? day_ : QDate::currentDate();
        const zy::TaxCalcOutcome out = zy::CalculateAndTell(engine_, desktop_, in);
        if (out.ok()) Keep(out.tax);
        return out;
    }

    const zy::ExciseOutcome& lastExcise() const { return excise_; }

private:
    void Keep(const zy::TaxOutcome& out)
    {
        records_.taxResult = out.result;
        records_.documentLists.notesText = out.notesText();
        excise_ = out.excise;
    }

    zy::TaxEngine engine_;
    AnswerRecords& records_;
    zy::Desktop& desktop_;
    zy::ExciseOutcome excise_;
    QDate day_;
};

}  // namespace zytest
