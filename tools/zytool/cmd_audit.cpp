#include "zytool.h"

namespace zytool {

int Audit(Context& ctx, QStringList args)
{
    const QString usage = QStringLiteral(
        "usage: audit CODE [--trade TEXT] [--used] [--export] [--special-zone | --other-area] [--origin "
        "NAME] "
        "[--json]");
    bool bad = false;
    AuditParams p;
    p.trade = TakeOption(args, QStringLiteral("--trade"), &bad).value_or(kDefaultTrade);
    p.origin = TakeOption(args, QStringLiteral("--origin"), &bad).value_or(kDefaultOrigin);
    p.used = TakeFlag(args, QStringLiteral("--used"));
    p.exporting = TakeFlag(args, QStringLiteral("--export"));
    const bool specialZone = TakeFlag(args, QStringLiteral("--special-zone"));
    p.otherArea = TakeFlag(args, QStringLiteral("--other-area"));
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (bad || (specialZone && p.otherArea) || args.size() != 1 ||
        args.first().startsWith(QLatin1String("--")))
        return Usage(usage);
    p.code = args.first();
    if (!ctx.openDatabase()) return kUsage;

    if (json)
        PrintJson(AuditAnswer(ctx, p));
    else
        Print(RunAudit(ctx, p).reportText);
    return kOk;
}

}  // namespace zytool
