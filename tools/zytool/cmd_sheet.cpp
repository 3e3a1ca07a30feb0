// zytool sheet CODE [--origin NAME] [--json]: the commodity sheet of a ten-digit code, or of every line of
// an eight-digit code.

#include "zytool.h"

#include "sheet/commodity_sheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zytool {

int Sheet(Context& ctx, QStringList args)
{
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    bool bad = false;
    const QString origin = TakeOption(args, QStringLiteral("--origin"), &bad).value_or(QString()).trimmed();
    if (bad || args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Usage(QStringLiteral("usage: sheet CODE [--origin NAME] [--json]"));
    if (!ctx.openDatabase()) return kUsage;

    zy::SheetEngine engine(ctx.db, ctx.desktop);
    const std::optional<zy::CommoditySheet> sheet = engine.ReadCommoditySheet(args.first(), origin);
    zy::ShowMessages(ctx.desktop, engine.messages());
    if (!json) {
        if (sheet) Print(zy::CommoditySheetText(*sheet));
        return kOk;
    }
    QJsonObject out =
        sheet ? zy::CommoditySheetJson(*sheet) : QJsonObject{{QStringLiteral("lines"), QJsonArray()}};
    QJsonArray messages;
    for (const zy::RecordedMessage& m : ctx.desktop.messages)
        messages.append(QJsonObject{{QStringLiteral("title"), m.title}, {QStringLiteral("text"), m.text}});
    out.insert(QStringLiteral("messages"), messages);
    Print(QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Indented)));
    return kOk;
}

}  // namespace zytool
