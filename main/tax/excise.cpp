#include "tax/excise.h"

#include "core/text_util.h"
#include "tax/tax_engine.h"

#include <cmath>

namespace zy {

namespace {

double Finite(double value)
{
    if (!std::isfinite(value)) throw TaxError(QStringLiteral("溢位"));
    return value;
}

std::optional<double> OptionalNumber(const QueryCursor& c, const QString& column)
{
    if (c.isNull(column)) return std::nullopt;
    return c.number(column);
}

QString SecondUnit(const ExciseRule& rule)
{
    return rule.unit2.isEmpty() ? QStringLiteral("第二數量")
                                : QStringLiteral("第二數量（%1）").arg(rule.unit2);
}

}  // namespace

std::optional<ExciseRule> LookupExcise(TariffConnection& db, const QString& code10)
{
    const QueryCursor c =
        db.query(QStringLiteral("select * from excise where code = ? order by rowid limit 1"), {code10});
    if (c.atEnd()) return std::nullopt;
    ExciseRule r;
    r.rate = c.numberOr(QStringLiteral("rate"), 0);
    r.amount = c.numberOr(QStringLiteral("amount"), 0);
    r.unit = c.text(QStringLiteral("unit"));
    r.factor = OptionalNumber(c, QStringLiteral("factor"));
    r.factor2 = OptionalNumber(c, QStringLiteral("factor2"));
    r.unit2 = c.text(QStringLiteral("unit2"));
    r.threshold = OptionalNumber(c, QStringLiteral("threshold"));
    r.thresholdPerSecondUnit = c.text(QStringLiteral("per")) == QLatin1String("2");
    r.lowRate = c.numberOr(QStringLiteral("lowrate"), 0);
    r.lowAmount = c.numberOr(QStringLiteral("lowamount"), 0);
    r.levy = c.text(QStringLiteral("levy"));
    r.rule = c.text(QStringLiteral("rule"));
    r.source = c.text(QStringLiteral("source"));
    return r;
}

ExciseOutcome ComputeExcise(const std::optional<ExciseRule>& rule, const ExciseInput& in)
{
    ExciseOutcome out;
    double rate = in.rate;
    double amount = 0;
    // A second quantity of 0 counts as not given, as an empty field does.
    const double quantity2 = in.quantity2.value_or(0);
    const bool hasQuantity2 = quantity2 > 0;
    if (rule) {
        if (rule->levy == QLatin1String("retail") || rule->levy == QLatin1String("suspended")) {
            out.remark = QStringLiteral("進口環節不徵消費稅：") + rule->rule + QStringLiteral("。");
            return out;
        }
        rate = rule->rate;
        amount = rule->amount;
        if (rule->threshold) {
            double value = in.unitValue;
            if (rule->thresholdPerSecondUnit) {
                if (!hasQuantity2) {
                    out.remark = QStringLiteral("未輸入%1，無法判斷消費稅起徵點（%2），消費稅未計算。")
                                     .arg(SecondUnit(*rule), rule->rule);
                    out.totalNote = QStringLiteral("（未計算）");
                    return out;
                }
                value = Finite(in.quantity * in.unitValue / quantity2);
            }
            if (value < *rule->threshold) {
                rate = rule->lowRate;
                amount = rule->lowAmount;
                if (rate == 0 && amount == 0) {
                    out.remark = QStringLiteral("完稅價格未達消費稅起徵點，不徵消費稅：") + rule->rule +
                                 QStringLiteral("。");
                    return out;
                }
            }
        }
    }
    out.rate = rate;

    // The specific part on the quantity in the unit the law states the amount in.
    double specific = 0;
    if (amount != 0) {
        if (rule->factor2 && hasQuantity2) {
            specific = Finite(quantity2 * *rule->factor2 * amount);
        } else if (rule->factor) {
            specific = Finite(in.quantity * *rule->factor * amount);
        } else {
            out.remark = QStringLiteral("未輸入%1，消費稅從量部分未計算。").arg(SecondUnit(*rule));
            out.totalNote = QStringLiteral("（未含從量部分）");
        }
    }
    const double divisor = 1 - rate / 100;
    if (divisor == 0) throw TaxError(QStringLiteral("除數為零"));
    out.excise = Finite(
        RoundHalfEven(Finite((in.customsValue + in.duty + specific) / divisor) * rate / 100 + specific, 2));
    return out;
}

}  // namespace zy
