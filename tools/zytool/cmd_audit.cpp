#include "zytool.h"

#include "audit/audit_engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zytool {

int Audit(Context& ctx, QStringList args)
{
    const QString usage = QStringLiteral(
        "usage: audit CODE [--trade TEXT] [--used] [--export] [--special-zone | --other-area] [--origin "
        "NAME] "
        "[--json]");
    bool bad = false;
    const QString trade =
        TakeOption(args, QStringLiteral("--trade"), &bad).value_or(QStringLiteral("0110一般貿易"));
    const QString origin =
        TakeOption(args, QStringLiteral("--origin"), &bad).value_or(QStringLiteral("美國"));
    const bool used = TakeFlag(args, QStringLiteral("--used"));
    const bool exporting = TakeFlag(args, QStringLiteral("--export"));
    const bool specialZone = TakeFlag(args, QStringLiteral("--special-zone"));
    const bool otherArea = TakeFlag(args, QStringLiteral("--other-area"));
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (bad || (specialZone && otherArea) || args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Usage(usage);
    if (!ctx.openDatabase()) return kUsage;

    zy::AuditReport r;
    try {
        zy::QueryCursor categoryList = ctx.db.query(QStringLiteral("select * from list8"));
        zy::AuditChoices choices;
        choices.tradeMode = trade;
        choices.isNew = !used;
        choices.importing = !exporting;
        choices.specialZone = !otherArea;
        choices.origin = origin;
        r = zy::AuditEngine(ctx.db, categoryList).AuditCode(args.first(), choices, ctx.reportColor);
        zy::ShowMessages(ctx.desktop, r.messages);
    } catch (const zy::DbError& e) {
        // The catalogue list could not be read: the program would start without it and fail later.
        ctx.desktop.message(zy::kAppTitle, e.description(), zy::MessageIcon::None);
    }

    if (!json) {
        Print(r.reportText);
        return kOk;
    }
    QJsonArray messages;
    for (const zy::RecordedMessage& m : ctx.desktop.messages)
        messages.append(QJsonObject{{QStringLiteral("title"), m.title}, {QStringLiteral("text"), m.text}});
    const QJsonObject out{
        {QStringLiteral("reportText"), r.reportText},
        {QStringLiteral("reportColor"), static_cast<qint64>(r.reportColor)},
        {QStringLiteral("noteCcc"), r.noteCcc},
        {QStringLiteral("noteUsedMachinery"), r.noteUsedMachinery},
        {QStringLiteral("noteCccNotInspected"), r.noteCccNotInspected},
        {QStringLiteral("messages"), messages},
    };
    Print(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Indented)));
    return kOk;
}

}  // namespace zytool
