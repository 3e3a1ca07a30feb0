#pragma once
// Each command's run of the engine and its JSON object, shared by the command line (--json) and
// the local service, so that both give the same answer to the same question.

#include "audit/audit_engine.h"
#include "core/recording_desktop.h"
#include "core/records.h"
#include "core/tariff_db.h"
#include "tax/tax_engine.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace zytool {

// A recording desktop on the real clock: dated rules are judged on today unless asked otherwise.
inline zy::RecordingDesktop LiveDesktop()
{
    zy::RecordingDesktop d;
    d.liveClock = true;
    return d;
}

// What one question needs: a database connection, the shared records and a desktop that
// records the messages. One per thread; a connection is never shared between threads.
struct EngineContext {
    QString dbPath;
    zy::TariffConnection db;
    zy::Records records;
    zy::RecordingDesktop desktop = LiveDesktop();
    std::uint32_t reportColor = 0;  // the configured report text colour

    // Fresh records and no messages, for the next question on the same connection.
    void reset();
    // The tax engine of this connection: it reads the rate tables once and keeps them.
    zy::TaxEngine& taxEngine();

private:
    std::unique_ptr<zy::TaxEngine> taxEngine_;
};

// Text the command line and the service print: indented JSON, as --json always printed it.
QByteArray JsonText(const QJsonObject& object);
QJsonArray MessagesJson(const zy::RecordingDesktop& desktop);

const QString kDefaultTrade = QStringLiteral("0110一般貿易");
const QString kDefaultOrigin = QStringLiteral("美國");

struct AuditParams {
    QString code;
    QString trade = kDefaultTrade;
    QString origin = kDefaultOrigin;
    bool used = false;
    bool exporting = false;
    bool otherArea = false;  // special zone otherwise
};
zy::AuditReport RunAudit(EngineContext& ctx, const AuditParams& p);
// The listed country an origin text names; empty when it names none.
QString OriginUsed(EngineContext& ctx, const QString& origin);
QJsonObject AuditAnswer(EngineContext& ctx, const AuditParams& p);

struct TaxParams {
    QString code;
    double quantity = 0;
    std::optional<double> quantity2;  // in the line's second legal unit
    double unitValue = 0;
    QString origin = kDefaultOrigin;
    bool exporting = false;
    std::optional<QDate> declarationDate;  // today when absent
    QString company;                       // producer or exporter, for a trade remedy's company rate
    bool overQuota = false;                // a quota safeguard's quota is used up
};
struct TaxRun {
    zy::TaxResult result;
    QString notesText;
    QString exciseNote;  // what is missing of the consumption tax; empty when complete
    QString dutyNote;    // what is missing of the duty; empty when complete
    zy::TaxAmounts amounts;
    QString appliedRate;
    QStringList notApplied;
    QDate declarationDate;
    bool failed = false;  // refused or stopped: no figures
    std::vector<zy::RemedyDuty> remedies;
    double remedyDuty = 0;
    double remedyRate = 0;
    QString originGiven;
    QString originUsed;  // the listed country every rule read; empty when the text names none
};

// A date option or parameter: YYYY-MM-DD and a day of the calendar; nullopt otherwise.
std::optional<QDate> ParseDeclarationDate(const QString& text);
TaxRun RunTax(EngineContext& ctx, const TaxParams& p);
QJsonObject TaxAnswer(EngineContext& ctx, const TaxParams& p);

// The calculator: {"reportText", "messages"}; a run-time error is one of the messages and
// leaves the report text empty.
QJsonObject CalcAnswer(EngineContext& ctx, const zy::TaxCalcInput& in);

// A grid query's answer: nullopt when there was nothing to look for once the text was cleaned
// (no query ran); `failed` when the query failed (its message is among the messages).
struct GridAnswer {
    QJsonObject object;  // {"columns", "rows", "messages"}
    bool failed = false;
};
std::optional<GridAnswer> SearchAnswer(EngineContext& ctx, const QString& text, bool classTable);
std::optional<GridAnswer> RebateAnswer(EngineContext& ctx, const QString& code, const QString& name);

// The commodity sheet: {"lines", ..., "messages"}.
QJsonObject SheetAnswer(EngineContext& ctx, const QString& code, const QString& origin);

// The program's version and the database's edition and build time.
QJsonObject HealthAnswer(EngineContext& ctx);

}  // namespace zytool
