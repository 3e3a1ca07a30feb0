#include "tax/excise.h"

#include "core/text_util.h"
#include "tax/tax_engine.h"

#include <cmath>

namespace zy {

namespace {

std::optional<double> OptionalNumber(const QueryCursor& c, const QString& column)
{
    if (c.columnIndex(column) < 0 || c.isNull(column)) return std::nullopt;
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
    r.testRate = OptionalNumber(c, QStringLiteral("testrate"));
    r.testSize = OptionalNumber(c, QStringLiteral("testsize")).value_or(0);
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
    const Decimal quantity2 = in.quantity2.value_or(Decimal());
    const bool hasQuantity2 = !quantity2.isZero() && !quantity2.isNegative();
    const auto notComputed = [&](const QString& remark) {
        out.remark = remark;
        out.totalNote = QStringLiteral("（未計算）");
        return out;
    };
    if (rule) {
        if (rule->levy == QLatin1String("retail") || rule->levy == QLatin1String("suspended")) {
            out.remark = QStringLiteral("進口環節不徵消費稅：") + rule->rule + QStringLiteral("。");
            return out;
        }
        rate = rule->rate;
        amount = rule->amount;
        if (rule->testRate && rule->threshold) {
            // The class by the price of a tested quantity, computed at the test's own rate.
            if (!hasQuantity2 || !rule->factor2 || rule->testSize <= 0)
                return notComputed(QStringLiteral("未輸入%1，無法判斷類別（%2），消費稅未計算。")
                                       .arg(SecondUnit(*rule), rule->rule));
            const Decimal tested = quantity2 * Exact(*rule->factor2) / Exact(rule->testSize);
            const Decimal divisor = Decimal(1) - Exact(*rule->testRate).percent();
            const Decimal price =
                ((in.customsValue + in.duty) / tested + Exact(rule->amount) * Exact(rule->testSize)) /
                divisor;
            const bool low = price < Exact(*rule->threshold);
            if (low) {
                rate = rule->lowRate;
                amount = rule->lowAmount;
            }
            out.className = low ? QStringLiteral("乙類") : QStringLiteral("甲類");
            out.remark = QStringLiteral("每%1%2確定適用稅率的價格%3元，按%4計：%5。")
                             .arg(FormatNumber(rule->testSize), rule->unit, price.fen().toString(),
                                  out.className, rule->rule);
            // The test's texts were read in reprints only.
            if (rule->source.contains(QLatin1String("check")))
                out.remark += QStringLiteral("類別的計算方法未能與官方原文核對，請核對。");
        } else if (rule->threshold) {
            Decimal value = in.unitValue;
            if (rule->thresholdPerSecondUnit) {
                if (!hasQuantity2)
                    return notComputed(QStringLiteral("未輸入%1，無法判斷消費稅起徵點（%2），消費稅未計算。")
                                           .arg(SecondUnit(*rule), rule->rule));
                value = in.quantity * in.unitValue / quantity2;
            }
            if (value < Exact(*rule->threshold)) {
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
    Decimal specific;
    if (amount != 0) {
        if (rule->factor2 && hasQuantity2) {
            specific = quantity2 * Exact(*rule->factor2) * Exact(amount);
        } else if (rule->factor) {
            specific = in.quantity * Exact(*rule->factor) * Exact(amount);
        } else {
            out.remark = QStringLiteral("未輸入%1，消費稅從量部分未計算。").arg(SecondUnit(*rule));
            out.totalNote = QStringLiteral("（未含從量部分）");
        }
    }
    const Decimal fraction = Exact(rate).percent();
    const Decimal divisor = Decimal(1) - fraction;
    if (divisor.isZero()) throw TaxError(QStringLiteral("除數為零"));
    // The composite price's tax plus the specific part, to the fen.
    out.excise = ((in.customsValue + in.duty + specific) / divisor * fraction + specific).fen();
    return out;
}

}  // namespace zy
