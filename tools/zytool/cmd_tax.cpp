#include "zytool.h"

#include "core/text_util.h"
#include "tax/tax_engine.h"

namespace zytool {

namespace {

// The quantity in the line's second legal unit: absent, or a number not below 0.
bool SecondQuantity(const std::optional<QString>& text, std::optional<double>* out)
{
    if (!text) return true;
    *out = zy::FieldNumber(*text);
    return *out && **out >= 0;
}

const QString kQuantity2Usage =
    QStringLiteral("--quantity2 takes a number not below 0 (the second legal unit)\n");
const QString kDateUsage = QStringLiteral("--date takes a day of the calendar as YYYY-MM-DD\n");

}  // namespace

int Tax(Context& ctx, QStringList args)
{
    const QString usage = QStringLiteral(
        "usage: tax CODE --quantity Q [--quantity2 Q2] --unit-value V [--origin NAME] [--date YYYY-MM-DD] "
        "[--company NAME] [--over-quota] [--export] [--json]");
    bool bad = false;
    const std::optional<QString> quantityText = TakeOption(args, QStringLiteral("--quantity"), &bad);
    const std::optional<QString> unitValueText = TakeOption(args, QStringLiteral("--unit-value"), &bad);
    const std::optional<QString> quantity2Text = TakeOption(args, QStringLiteral("--quantity2"), &bad);
    const QString origin =
        TakeOption(args, QStringLiteral("--origin"), &bad).value_or(kDefaultOrigin).trimmed();
    const std::optional<QString> dateText = TakeOption(args, QStringLiteral("--date"), &bad);
    const QString company = TakeOption(args, QStringLiteral("--company"), &bad).value_or(QString());
    const bool overQuota = TakeFlag(args, QStringLiteral("--over-quota"));
    const bool exporting = TakeFlag(args, QStringLiteral("--export"));
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (bad || !quantityText || !unitValueText || args.size() != 1 ||
        args.first().startsWith(QLatin1String("--")))
        return Usage(usage);
    const std::optional<double> quantity = zy::FieldNumber(*quantityText);
    const std::optional<double> unitValue = zy::FieldNumber(*unitValueText);
    if (!quantity || !unitValue)
        return Usage(QStringLiteral("--quantity and --unit-value take numbers\n") + usage);
    std::optional<double> quantity2;
    if (!SecondQuantity(quantity2Text, &quantity2)) return Usage(kQuantity2Usage + usage);
    std::optional<QDate> day;
    if (dateText && !(day = ParseDeclarationDate(*dateText))) return Usage(kDateUsage + usage);
    if (!ctx.openDatabase()) return kUsage;

    const TaxParams p{args.first(), *quantity, quantity2, *unitValue, origin,
                      exporting,    day,       company,   overQuota};
    if (json) {
        const QJsonObject answer = TaxAnswer(ctx, p);
        PrintJson(answer);
        return answer.contains(QStringLiteral("duty")) ? kOk : kIncomplete;
    }
    const TaxRun run = RunTax(ctx, p);
    if (run.failed) return kIncomplete;  // the message went to standard error
    const zy::TaxResult& r = run.result;
    const std::pair<const char*, double> fields[] = {
        {"duty", r.duty},         {"vat", r.vat},         {"excise", r.excise},
        {"dutyRate", r.dutyRate}, {"vatRate", r.vatRate}, {"exciseRate", r.exciseRate},
    };
    QString out;
    for (const auto& [name, value] : fields) {
        out += QString::fromLatin1(name) + QStringLiteral(": ") + zy::FormatNumber(value);
        if (qstrcmp(name, "excise") == 0) out += run.exciseNote;
        if (qstrcmp(name, "duty") == 0) out += run.dutyNote;
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("customsValue: ") + run.amounts.customsValue.toString() + QLatin1Char('\n');
    out += QStringLiteral("appliedRate: ") + run.appliedRate + QLatin1Char('\n');
    if (!run.remedies.empty())
        out += QStringLiteral("remedyRate: ") + zy::FormatNumber(run.remedyRate) +
               QStringLiteral("\nremedyDuty: ") + zy::FormatNumber(run.remedyDuty) + QLatin1Char('\n');
    Print(out + QStringLiteral("notesText: ") + run.notesText + QLatin1Char('\n'));
    return kOk;
}

int Calc(Context& ctx, QStringList args)
{
    const QString usage = QStringLiteral(
        "usage: calc CODE --terms CIF|FOB|C&F|C&I --price P --quantity Q [--quantity2 Q2] [--freight F] "
        "[--insurance I] "
        "[--exchange X] [--origin NAME] [--date YYYY-MM-DD] [--company NAME] [--over-quota] [--export] "
        "[--json]");
    bool bad = false;
    zy::TaxCalcInput in;
    const std::optional<QString> terms = TakeOption(args, QStringLiteral("--terms"), &bad);
    const std::optional<QString> price = TakeOption(args, QStringLiteral("--price"), &bad);
    const std::optional<QString> quantity = TakeOption(args, QStringLiteral("--quantity"), &bad);
    const std::optional<QString> quantity2Text = TakeOption(args, QStringLiteral("--quantity2"), &bad);
    in.freight = TakeOption(args, QStringLiteral("--freight"), &bad).value_or(QStringLiteral("0"));
    // No insurance given: on an import's FOB or C&F terms it is not known (3 per mille).
    in.insurance = TakeOption(args, QStringLiteral("--insurance"), &bad).value_or(QString());
    in.exchange = TakeOption(args, QStringLiteral("--exchange"), &bad).value_or(QStringLiteral("1"));
    in.origin = TakeOption(args, QStringLiteral("--origin"), &bad).value_or(kDefaultOrigin).trimmed();
    in.importing = !TakeFlag(args, QStringLiteral("--export"));
    const std::optional<QString> dateText = TakeOption(args, QStringLiteral("--date"), &bad);
    in.company = TakeOption(args, QStringLiteral("--company"), &bad).value_or(QString());
    in.overQuota = TakeFlag(args, QStringLiteral("--over-quota"));
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (bad || !terms || !price || !quantity || args.size() != 1 ||
        args.first().startsWith(QLatin1String("--")))
        return Usage(usage);
    in.terms = *terms;
    in.price = *price;
    in.quantity = *quantity;
    std::optional<double> quantity2;
    if (!SecondQuantity(quantity2Text, &quantity2)) return Usage(kQuantity2Usage + usage);
    in.quantity2 = quantity2Text.value_or(QString());
    in.code = args.first();
    if (dateText) {
        const std::optional<QDate> day = ParseDeclarationDate(*dateText);
        if (!day) return Usage(kDateUsage + usage);
        in.declarationDate = *day;
    }
    if (!ctx.openDatabase()) return kUsage;

    if (json) {
        PrintJson(CalcAnswer(ctx, in));
        return kOk;
    }
    const zy::TaxCalcOutcome outcome = ctx.taxEngine().CalculateTax(in);
    zy::ShowMessages(ctx.desktop, outcome.messages);
    if (!outcome.ok()) {
        ctx.desktop.message(zy::kAppTitle, outcome.error, zy::MessageIcon::None);
        return kIncomplete;
    }
    if (outcome.tax.failed()) return kIncomplete;
    Print(outcome.reportText);
    return kOk;
}

}  // namespace zytool
