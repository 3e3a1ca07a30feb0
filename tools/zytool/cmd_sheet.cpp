// zytool sheet CODE [--origin NAME] [--json]: the commodity sheet of a ten-digit code, or of every line of
// an eight-digit code.

#include "zytool.h"

#include "sheet/commodity_sheet.h"

namespace zytool {

int Sheet(Context& ctx, QStringList args)
{
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    bool bad = false;
    const QString origin = TakeOption(args, QStringLiteral("--origin"), &bad).value_or(QString()).trimmed();
    if (bad || args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Usage(QStringLiteral("usage: sheet CODE [--origin NAME] [--json]"));
    if (!ctx.openDatabase()) return kUsage;

    if (json) {
        PrintJson(SheetAnswer(ctx, args.first(), origin));
        return kOk;
    }
    zy::SheetEngine engine(ctx.db, ctx.desktop);
    const std::optional<zy::CommoditySheet> sheet = engine.ReadCommoditySheet(args.first(), origin);
    zy::ShowMessages(ctx.desktop, engine.messages());
    if (sheet) Print(zy::CommoditySheetText(*sheet));
    return kOk;
}

}  // namespace zytool
