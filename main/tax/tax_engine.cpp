#include "tax/tax_engine.h"

#include "core/origin_resolver.h"
#include "core/tariff_lines.h"
#include "core/text_util.h"
#include "tax/agreement_rates.h"
#include "tax/origin_rates.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zy {

namespace {

// Yuan per US dollar for the compound-duty threshold, whatever currency the user entered:
// the data's dated reference rate, or this fixed one in a database without it.
constexpr double UsdConversion = kFixedUsdConversion;

const QString kCodeTooShort = QStringLiteral("編碼不準確,無法計稅!");
const QString kCodeWrong = QStringLiteral("編碼有誤");
const QString kManyLines = QStringLiteral("編碼長度不夠!造成多個稅目,無法確定!以上計稅不正確!!");
const QString kOriginWrong = QStringLiteral("原產國有誤");
const QString kExporting = QStringLiteral("出口計稅");
const QString kAntiDumping = QStringLiteral("此編碼涉及最終保障措施(反傾銷)產品,請在到幫助中查詢詳細情況");
const QString kDutyWaived = QStringLiteral("關稅額小於50元,免關稅");
// A tax of one declaration at or below this is waived ("以下" includes the figure itself).
const Decimal kWaiverLimit(50);

// Floating point division by zero and overflow do not trap: raise them as the old
// arithmetic did, so the caller reports them instead of computing on with inf or NaN.
double Checked(double value)
{
    if (!std::isfinite(value)) throw TaxError(QStringLiteral("溢位"));
    return value;
}

double Divide(double dividend, double divisor)
{
    if (divisor == 0) throw TaxError(QStringLiteral("除數為零"));
    return Checked(dividend / divisor);
}

// "H" and no mark at all get the general rates.
bool MostFavoured(const QString& countryMark)
{
    return !countryMark.isEmpty() && countryMark != QLatin1String("H");
}

bool MarkIsL(const QString& countryMark)
{
    return countryMark == QLatin1String("L");
}

enum class PriceField { Price, Quantity, Freight, Insurance, Exchange };

// One row of the price-terms table. A direct row is price × exchange; the others are
// (quantity × price ± freight ± insurance) × exchange ÷ quantity, where a sign of 0
// leaves the field out (and unread).
struct TermsRow {
    bool importing;
    const char* terms;
    bool direct;
    int freight;
    int insurance;
};

constexpr TermsRow kTermsRows[] = {
    {true, "CIF", true, 0, 0},    {true, "FOB", false, 1, 1},   {true, "C&F", false, 0, 1},
    {true, "C&I", false, 1, 0},   {false, "FOB", true, 0, 0},   {false, "CIF", false, -1, -1},
    {false, "C&I", false, 0, -1}, {false, "C&F", false, -1, 0},
};

// Fields are read in the order the formula names them, left to right.
double TermsUnitValue(bool importing, const QString& terms, const std::function<double(PriceField)>& read)
{
    for (const TermsRow& row : kTermsRows) {
        if (row.importing != importing || terms != QLatin1String(row.terms)) continue;
        if (row.direct) {
            const double price = read(PriceField::Price);
            return Checked(price * read(PriceField::Exchange));
        }
        const double quantity = read(PriceField::Quantity);
        double value = quantity * read(PriceField::Price);
        if (row.freight != 0) value = value + row.freight * read(PriceField::Freight);
        if (row.insurance != 0) value = value + row.insurance * read(PriceField::Insurance);
        value = value * read(PriceField::Exchange);
        return Divide(value, quantity);
    }
    return 0;
}

double ReadField(const QString& text)
{
    if (const std::optional<double> v = FieldNumber(text)) return *v;
    throw TaxError(QStringLiteral("類型不符：「%1」不是數字").arg(text));
}

// A field that must hold an amount: a negative or non-finite one gets the field's own message.
double ReadAmount(const QString& text, const QString& refusal)
{
    const double v = ReadField(text);
    if (!std::isfinite(v) || v < 0) throw TaxError(refusal);
    return v;
}

// An overflow leaves no figure that could pass for a result.
void ClearFigures(TaxOutcome& out)
{
    out.result = TaxResult();
    out.amounts = TaxAmounts();
    out.remedyDuty = 0;
    out.customsValue = 0;
}

// A field that must hold an amount, exactly: a negative, non-finite or too large one gets the
// field's own message.
Decimal ReadExactAmount(const QString& text, const QString& refusal)
{
    const double v = ReadAmount(text, refusal);
    std::optional<Decimal> d = Decimal::parse(text);
    if (!d) d = Decimal::fromDouble(v);
    if (!d) throw TaxError(refusal);
    return *d;
}

const TermsRow* FindTermsRow(bool importing, const QString& terms)
{
    for (const TermsRow& row : kTermsRows)
        if (row.importing == importing && terms == QLatin1String(row.terms)) return &row;
    return nullptr;
}

QString DecimalErrorText(const DecimalError& e)
{
    return e.kind() == DecimalError::Kind::DivisionByZero ? QStringLiteral("除數為零")
                                                          : QStringLiteral("溢位");
}

}  // namespace

Decimal Exact(double value)
{
    if (const std::optional<Decimal> d = Decimal::fromDouble(value)) return *d;
    throw TaxError(QStringLiteral("溢位"));
}

TermsValue ValueFromTerms(bool importing, const QString& terms, Decimal price, Decimal quantity,
                          Decimal freight, std::optional<Decimal> insurance, Decimal exchange)
{
    TermsValue out;
    const TermsRow* row = FindTermsRow(importing, terms);
    if (!row) return out;
    if (row->direct) {
        out.value = price * exchange * quantity;
        return out;
    }
    Decimal value = quantity * price;
    if (row->freight != 0) value += row->freight > 0 ? freight : -freight;
    if (row->insurance != 0) {
        if (!insurance && importing) {
            // Insurance not established: 3 per mille of the price and freight.
            insurance = value * kAssumedInsuranceRate;
            out.insuranceAssumed = insurance;
        }
        const Decimal paid = insurance.value_or(Decimal());
        value += row->insurance > 0 ? paid : -paid;
    }
    out.value = value * exchange;
    if (out.insuranceAssumed) out.insuranceAssumed = *out.insuranceAssumed * exchange;
    return out;
}

double UnitValueFromTerms(bool importing, const QString& terms, double price, double quantity, double freight,
                          double insurance, double exchange)
{
    return TermsUnitValue(importing, terms, [&](PriceField f) {
        switch (f) {
            case PriceField::Price:
                return price;
            case PriceField::Quantity:
                return quantity;
            case PriceField::Freight:
                return freight;
            case PriceField::Insurance:
                return insurance;
            case PriceField::Exchange:
                break;
        }
        return exchange;
    });
}

// How a rate family reads its table.
enum class FamilyKind {
    Temporary,   // temptax for "L" origins: rate, VAT and excise
    Specific,    // numbertax: yuan per unit
    Compound,    // doubletax: threshold in dollars
    Bangladesh,  // mjlTax, then bankonTax; no row in either does not stop
    Rate,        // one rate column
};

struct TaxFamily {
    char flag;
    FamilyKind kind;
    const char* origin;  // nullptr: any origin
    const char* table;
    const char* key;
    bool prefix;         // key begins with the code; otherwise the agreement match
    const char* column;  // the rate column
    const char* label;
};

// A duty with an amount per unit, as an agreement states it.
struct DutyOption {
    double rate = 0;  // percent
    Decimal perUnit;
    QString unit;
    QString label;
};

struct TaxWork {
    QString code;
    QString line;  // the ten-digit code of the line found
    Decimal quantity;
    std::optional<Decimal> quantity2;
    Decimal value;         // the goods' value in yuan, before rounding
    double unitValue = 0;  // of one first legal unit, for thresholds
    QString origin;
    bool importing = true;
    QString countryMark;
    QString addmark;
    QString unit1;                 // the line's legal units
    std::optional<QString> unit2;  // read when a specific amount needs it
    double baseRate = 0;
    double familyRate = -1;  // negative: no family rate yet
    Decimal specificDuty;    // yuan per specificUnit
    QString specificUnit;    // empty: the first legal unit
    double usdRate = UsdConversion;
    QStringList consultedTables;  // of the families that gave a rate
    QString appliedLabel;         // of the rate that lowered the base rate last
    OriginRates originRates;
    QStringList lapsedTables;  // family tables of a preference the origin has lost by the day
    QString company;
    bool overQuota = false;
    std::vector<DutyOption> options;  // non-ad-valorem agreement duties
    QStringList agreementLabels;      // of today's agreements that gave a rate
    QString undecided;                // why the duty cannot be computed; empty when it can
};

namespace {

using Kind = FamilyKind;

// In the order they are consulted; labels are appended in this order.
const TaxFamily kImportFamilies[] = {
    {'W', Kind::Temporary, nullptr, "temptax", "codehs", true, "lowrate", "暫定稅率"},
    {'V', Kind::Specific, nullptr, "numbertax", "codehs", true, nullptr, "從量稅"},
    {'v', Kind::Compound, nullptr, "doubletax", "codehs", true, nullptr, "複合稅"},
    // The Bangkok Agreement is the Asia-Pacific Trade Agreement since 2005; its tables hold that rate.
    {'M', Kind::Bangladesh, "孟加拉國", "mjlTax", "codehs", false, "low_rate", "亞太貿易協定稅率"},
    {'M', Kind::Rate, "韓國", "bankonTax", "codehs", false, "low_rate", "亞太貿易協定稅率"},
    {'M', Kind::Rate, "斯里蘭卡", "bankonTax", "codehs", false, "low_rate", "亞太貿易協定稅率"},
    {'M', Kind::Rate, "印度", "bankonTax", "codehs", false, "low_rate", "亞太貿易協定稅率"},
    {'A', Kind::Rate, "巴基斯坦", "zhongba", "code", false, "rate", "中巴稅率"},
    // Thailand's and the early-harvest tables hold the China–ASEAN agreement's rates today.
    {'m', Kind::Rate, "泰國", "Thainland", "codehs", false, "tax", "中國—東盟自貿協定稅率"},
    {'n', Kind::Rate, "中國香港", "cepatax", "codehs", false, "tax", "CEPA稅率"},
    {'S', Kind::Rate, "中國澳門", "CEPAAM", "code", false, "rate", "CEPA稅率"},
    {'a', Kind::Rate, "柬埔寨", "tehui", "code", false, "rate", "特惠稅率"},
    {'B', Kind::Rate, "緬甸", "tehui", "code", false, "rate", "特惠稅率"},
    {'C', Kind::Rate, "老撾", "tehui", "code", false, "rate", "特惠稅率"},
    {'D', Kind::Rate, "孟加拉國", "tehui", "code", false, "rate", "特惠稅率"},
    {'F', Kind::Rate, "汶萊", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'G', Kind::Rate, "柬埔寨", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'I', Kind::Rate, "印度尼西亞", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'J', Kind::Rate, "老撾", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'N', Kind::Rate, "馬來西亞", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'O', Kind::Rate, "緬甸", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'P', Kind::Rate, "新加坡", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'Q', Kind::Rate, "泰國", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
    {'r', Kind::Rate, "越南", "dmOTHER", "code", false, "rate", "中國—東盟自貿協定稅率"},
};

// The only family of an export.
const TaxFamily kExportTemporary = {'w',      Kind::Rate, nullptr,  "temptax",
                                    "codehs", true,       "outtax", "出口暫定稅率"};

// The first row in table order of a family's table for the code: a prefix match, or the
// agreement match (the first 10 characters exactly when the code is longer than 8).
QueryCursor FamilyRows(TariffConnection& db, const char* table, const char* key, bool prefix,
                       const QString& code)
{
    if (!prefix && code.size() > 8)
        return db.query(QStringLiteral("select * from %1 where %2 = ? order by rowid limit 1")
                            .arg(QLatin1String(table), QLatin1String(key)),
                        {code.left(10)});
    const PrefixMatch match = MatchPrefix(QLatin1String(key), code);
    return db.query(QStringLiteral("select * from %1 where %2 order by rowid limit 1")
                        .arg(QLatin1String(table), match.condition),
                    match.values);
}

}  // namespace

double TaxOutcome::remedyRate() const
{
    double sum = 0;
    for (const RemedyDuty& d : remedies)
        if (d.computed) sum += d.rate;
    return sum;
}

int TaxEngine::edition()
{
    if (!edition_) {
        edition_ = 0;
        try {
            const QueryCursor c = db_.query(QStringLiteral("select value from meta where key = 'vintage'"));
            if (!c.atEnd()) edition_ = c.text(QStringLiteral("value")).toInt();
        } catch (const DbError&) {
            // A database without its stamp: no edition to compare with.
        }
    }
    return *edition_;
}

QDate TaxEngine::today()
{
    if (!today_.isValid() || !todayRead_.isValid() || todayRead_.elapsed() >= 1000) {
        today_ = desktop_.now().date();
        todayRead_.start();
    }
    return today_;
}

QString TaxEngine::LookupCountryMark(TaxWork& w, TaxOutcome& out)
{
    const OriginResolution res = ResolveOrigin(db_, w.origin);
    if (res.match == OriginMatch::Empty) {
        // No origin at all: the first row of the list gives the mark, and no country rule applies.
        const QueryCursor c = db_.lookup(
            QStringLiteral("select high from country1 where namech is not null order by rowid limit 1"), {});
        return c.atEnd() ? QString() : c.text(QStringLiteral("high"));
    }
    if (!res.found()) {
        w.origin.clear();  // no country rule reads a text that names no country
        out.remarks << kOriginWrong;
        if (!res.candidates.isEmpty())
            out.remarks << QStringLiteral("（可能是：%1）").arg(res.candidates.join(QStringLiteral("、")));
        return QString();
    }
    // Every rule below reads the country's listed name, never the text as typed.
    w.origin = res.country;
    out.originUsed = res.country;
    return res.mark;
}

QString TaxOutcome::notesText() const
{
    const auto endsSentence = [](const QString& t) {
        return t.endsWith(QChar(0x3002)) || t.endsWith(QLatin1Char('!')) || t.endsWith(QChar(0xFF01));
    };
    QString text = remarks.join(QString());
    // Each added note is a sentence of its own, after the remarks and after one another.
    for (QString note : notes) {
        note = note.trimmed();
        while (note.endsWith(QChar(0xFF1B)) || note.endsWith(QLatin1Char(';')) ||
               note.endsWith(QChar(0xFF0C)) || note.endsWith(QLatin1Char(',')))
            note.chop(1);
        if (note.isEmpty()) continue;
        if (!text.isEmpty() && !endsSentence(text)) text += QChar(0x3002);
        text += note;
    }
    if (!notes.isEmpty() && !text.isEmpty() && !endsSentence(text)) text += QChar(0x3002);
    return text;
}

std::optional<Decimal> TaxEngine::QuantityIn(TaxWork& w, const QString& unit)
{
    if (unit.isEmpty() || unit == w.unit1) return w.quantity;
    if (!w.unit2) {
        const QueryCursor c =
            db_.lookup(QStringLiteral("select unit_2 from lineinfo where code = ? limit 1"), {w.line});
        w.unit2 = c.atEnd() ? QString() : c.text(QStringLiteral("unit_2"));
    }
    if (unit == *w.unit2 && w.quantity2 && !w.quantity2->isZero()) return *w.quantity2;
    return std::nullopt;
}

std::optional<double> TaxEngine::ValuePer(TaxWork& w, const QString& unit)
{
    if (unit.isEmpty() || unit == w.unit1) return w.unitValue;
    const std::optional<Decimal> q = QuantityIn(w, unit);
    if (!q) return std::nullopt;
    return (w.value / *q).toDouble();
}

namespace {

QString ColumnText(const QueryCursor& c, const QString& column)
{
    return c.columnIndex(column) < 0 ? QString() : c.text(column);
}

QString SecondQuantityMissing(const QString& unit)
{
    return QStringLiteral("未輸入第二數量（%1）").arg(unit);
}

}  // namespace

bool TaxEngine::ConsultFamily(const TaxFamily& f, TaxWork& w, TaxOutcome& out)
{
    if (!w.addmark.contains(QLatin1Char(f.flag))) return true;
    if (f.origin && w.origin != QString::fromUtf8(f.origin)) return true;
    if (f.kind == Kind::Temporary && !MarkIsL(w.countryMark)) return true;
    // The origin's preference has ended: the agreements' step says so.
    if (f.origin && w.lapsedTables.contains(QString::fromLatin1(f.table), Qt::CaseInsensitive)) return true;

    QueryCursor c = FamilyRows(db_, f.table, f.key, f.prefix, w.code);
    if (c.atEnd() && f.kind == Kind::Bangladesh) c = FamilyRows(db_, "bankonTax", f.key, f.prefix, w.code);
    if (c.atEnd()) {
        out.remarks << kCodeWrong;
        return f.kind == Kind::Bangladesh;
    }

    TaxResult& r = out.result;
    switch (f.kind) {
        case Kind::Temporary:
            w.familyRate = c.number(QLatin1String(f.column));
            r.vatRate = c.number(QStringLiteral("addtax"));
            r.exciseRate = c.numberOr(QStringLiteral("xf"), 0);
            break;
        case Kind::Specific:
            w.specificDuty = Exact(
                c.number(MostFavoured(w.countryMark) ? QStringLiteral("lowtax") : QStringLiteral("hightax")));
            w.specificUnit = ColumnText(c, QStringLiteral("unit"));
            w.familyRate = 0;
            break;
        case Kind::Compound: {
            const QString unit = ColumnText(c, QStringLiteral("unit"));
            const double threshold = c.number(QStringLiteral("price"));
            const std::optional<double> perUnit = ValuePer(w, unit);
            const bool low = MarkIsL(w.countryMark);
            // Without the quantity the threshold is stated per, only a threshold of 0 is settled.
            if (!perUnit && threshold > 0) {
                w.undecided = SecondQuantityMissing(unit) + QStringLiteral("，無法判斷複合稅的完稅價格門檻");
                w.familyRate = c.number(low ? QStringLiteral("lowrate") : QStringLiteral("highrate"));
            } else if (perUnit && *perUnit / w.usdRate < threshold) {
                w.familyRate = c.number(low ? QStringLiteral("lowrate") : QStringLiteral("highrate"));
            } else {
                w.familyRate = c.number(low ? QStringLiteral("lowoverrate") : QStringLiteral("highoverrate"));
                w.specificDuty = Exact(c.number(low ? QStringLiteral("lowtax") : QStringLiteral("hightax")));
                w.specificUnit = unit;
            }
            break;
        }
        case Kind::Bangladesh:
        case Kind::Rate:
            w.familyRate = c.number(QLatin1String(f.column));
            break;
    }
    const QString label = QString::fromUtf8(f.label);
    // Thailand's two tables hold one agreement's rate: named once.
    if (!out.ratesConsulted.contains(label)) {
        out.remarks << label;
        out.ratesConsulted << label;
    }
    w.consultedTables << QString::fromLatin1(f.table);
    if (f.origin) w.agreementLabels << label;  // a family of one origin is an agreement's or a preference's
    if (w.familyRate >= 0 && w.familyRate < w.baseRate) w.appliedLabel = label;
    return true;
}

void TaxEngine::ConsultAgreements(TaxWork& w, TaxOutcome& out)
{
    std::optional<UsdRate> dayRate;  // the month's dollar rate, read for the first agreement that needs it
    for (const AgreementRate& a : w.originRates.agreements) {
        // A family of the older tables already gave this rate under its own label.
        const bool covered = std::any_of(a.familyTables.begin(), a.familyTables.end(), [&](const QString& t) {
            return w.consultedTables.contains(t, Qt::CaseInsensitive);
        });
        if (covered) {
            if (!a.note.isEmpty()) out.notes << a.note;
            continue;
        }
        if (a.kind == AgreementRate::Kind::NotBundled) {
            out.notes << a.label + QStringLiteral("未收錄，不按協定稅率計稅");
            continue;
        }
        if (a.kind == AgreementRate::Kind::Quota)
            out.notes << a.label + QStringLiteral("：關稅配額內%1%，僅配額內適用，未計入")
                                       .arg(FormatNumber(a.rate));
        if (!a.note.isEmpty()) out.notes << a.note;
        if (a.kind == AgreementRate::Kind::Compound && !dayRate) {
            dayRate = agreements_.usdRate(out.declarationDate);
            if (!dayRate->remark.isEmpty()) out.notes << dayRate->remark;
        }
        const std::optional<double> perUnit = ValuePer(w, a.unit);
        if (!perUnit && a.kind == AgreementRate::Kind::Compound) {
            out.notes << SecondQuantityMissing(a.unit) + QStringLiteral("，") + a.label +
                             QStringLiteral("未比較");
            continue;
        }
        const std::optional<std::pair<double, double>> duty =
            a.duty(perUnit.value_or(w.unitValue), dayRate ? dayRate->rate : w.usdRate);
        if (!duty) continue;
        out.ratesConsulted << a.label;
        w.agreementLabels << a.label;
        if (duty->second == 0) {
            w.familyRate = duty->first;
            if (w.familyRate < w.baseRate) {
                w.baseRate = w.familyRate;
                w.appliedLabel = a.label;
            }
        } else {
            w.options.push_back({duty->first, Exact(duty->second), a.unit, a.label});
        }
    }
}

// An agreement duty with an amount per unit wins when it comes to less than the duty settled so far.
void TaxEngine::SettleAgreementDuties(TaxWork& w, TaxOutcome& out)
{
    TaxResult& r = out.result;
    const Decimal customsValue = w.value.fen();
    // nullopt: the quantity of the unit is not given.
    const auto amount = [&](double rate, Decimal perUnit, const QString& unit) -> std::optional<Decimal> {
        Decimal sum = customsValue * Exact(rate).percent();
        if (perUnit.isZero()) return sum;
        const std::optional<Decimal> q = QuantityIn(w, unit);
        if (!q) return std::nullopt;
        return sum + *q * perUnit;
    };
    for (const DutyOption& o : w.options) {
        const std::optional<Decimal> option = amount(o.rate, o.perUnit, o.unit);
        const std::optional<Decimal> settled = amount(r.dutyRate, w.specificDuty, w.specificUnit);
        if (!option || !settled) {
            out.notes << SecondQuantityMissing(option ? w.specificUnit : o.unit) + QStringLiteral("，") +
                             o.label + QStringLiteral("未比較");
            continue;
        }
        if (*option < *settled) {
            r.dutyRate = o.rate;
            w.specificDuty = o.perUnit;
            w.specificUnit = o.unit;
            w.appliedLabel = o.label;
        }
    }
}

void TaxEngine::AddExtraDuties(TaxWork& w, TaxOutcome& out)
{
    for (const ExtraDuty& d : w.originRates.extraDuties) out.notes << ExtraDutyRemark(d);
    out.result.dutyRate += w.originRates.extraRate();
}

bool TaxEngine::GeneralRateLost(const QString& line)
{
    if (!lostRates_) {
        lostRates_ = false;
        const QueryCursor t = db_.lookup(
            QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'lostrate'"), {});
        lostRates_ = !t.atEnd();
    }
    if (!*lostRates_) return false;
    return !db_.lookup(QStringLiteral("select 1 from lostrate where code = ? and kind = 'general' limit 1"),
                       {line})
                .atEnd();
}

// The rate applied in words, and the agreements consulted beside it.
void TaxEngine::NameAppliedRate(const TaxWork& w, TaxOutcome& out)
{
    const TaxResult& r = out.result;
    QString label = w.appliedLabel;
    if (label.isEmpty())
        label = !w.importing                  ? QStringLiteral("出口稅率")
                : MostFavoured(w.countryMark) ? QStringLiteral("最惠國稅率")
                                              : QStringLiteral("普通稅率");
    const double extra = w.importing ? w.originRates.extraRate() : 0;
    const double own = r.dutyRate - extra;
    QString rate;
    if (w.specificDuty.isZero()) {
        rate = FormatNumber(own) + QLatin1Char('%');
    } else {
        const QString unit = w.specificUnit.isEmpty() ? w.unit1 : w.specificUnit;
        const QString perUnit = QStringLiteral("每%1%2元").arg(unit, w.specificDuty.toString());
        rate = own == 0 ? perUnit : FormatNumber(own) + QStringLiteral("%加") + perUnit;
    }
    out.appliedRate =
        w.undecided.isEmpty() ? label + QLatin1Char(' ') + rate : label + QStringLiteral("（未能確定）");
    if (extra != 0) out.appliedRate += QStringLiteral("，另加徵%1%").arg(FormatNumber(extra));
    for (const QString& l : w.agreementLabels)
        if (l != w.appliedLabel && !out.notApplied.contains(l)) out.notApplied << l;
}

TaxOutcome TaxEngine::ComputeTax(const TaxQuery& query)
{
    TaxOutcome out;
    out.declarationDate = query.declarationDate.isValid() ? query.declarationDate : today();
    TaxResult& r = out.result;
    TaxWork w;
    w.code = CleanCode(query.code);
    w.unitValue = query.unitValue;
    w.origin = query.origin.trimmed();  // as typed: blanks around a name are no part of it
    out.originGiven = query.origin;
    w.importing = query.importing;
    const bool importing = query.importing;
    if (w.code.size() < 8) {
        out.remarks << kCodeTooShort;
        return out;
    }
    // A negative, non-finite or too large amount gives no figures: the field's message says why.
    const auto read = [&](double v, const QString& text) -> std::optional<Decimal> {
        std::optional<Decimal> d;
        if (v >= 0) d = Decimal::fromDouble(v);
        if (!d) out.messages << EngineMessage{kAppTitle, text, MessageIcon::None};
        return d;
    };
    const std::optional<Decimal> quantity = read(query.quantity, QStringLiteral("請輸入數量！"));
    if (!quantity) return out;
    const std::optional<Decimal> unitValue = read(query.unitValue, QStringLiteral("請輸入單價！"));
    if (!unitValue) return out;
    if (query.quantity2) {
        w.quantity2 = read(*query.quantity2, QStringLiteral("第二數量必須是不小於0的數字！"));
        if (!w.quantity2) return out;
    }
    w.quantity = *quantity;
    try {
        w.value = query.value ? *query.value : w.quantity * *unitValue;
        if (query.insuranceAssumed)
            out.notes << QStringLiteral("保險費未填，按貨價加運費的3‰計：%1元")
                             .arg(query.insuranceAssumed->fen().toString());
        w.countryMark = LookupCountryMark(w, out);
        w.usdRate = agreements_.usdRate();
        {
            static const QString columns = QStringLiteral(
                "codehs, code_s, LOW_RATE, high_rate, tax_rate, reg_rate, addmark, out_rate, unit_1");
            const QueryCursor row = w.code.size() == 8
                                        ? FindTariffLines(db_, w.code, LineMatch::Prefix, columns, 2)
                                        : FindTariffLines(db_, w.code.left(10), LineMatch::Exact, columns, 2);
            if (row.atEnd()) {
                out.remarks << kCodeWrong;
                return out;
            }
            if (row.rowCount() > 1) out.remarks << kManyLines;
            w.line = row.text(QStringLiteral("codehs")) + row.text(QStringLiteral("code_s"));
            w.baseRate = row.number(MostFavoured(w.countryMark) ? QStringLiteral("LOW_RATE")
                                                                : QStringLiteral("high_rate"));
            r.vatRate = row.number(QStringLiteral("tax_rate"));
            r.exciseRate = row.numberOr(QStringLiteral("reg_rate"), 0);
            w.addmark = row.text(QStringLiteral("addmark"));
            w.unit1 = row.text(QStringLiteral("unit_1"));
            if (!importing) {
                w.baseRate = row.number(QStringLiteral("out_rate"));
                out.remarks << kExporting;
            }
        }

        // The 2026 tariff for a day of another year: its rates, and the report says so.
        if (const int year = edition(); year > 0 && out.declarationDate.year() != year)
            out.notes << QStringLiteral("申報日期%1不在%2年內，以上按本資料庫%2年版稅則的稅率計算")
                             .arg(out.declarationDate.toString(Qt::ISODate))
                             .arg(year);
        w.company = query.company;
        w.overQuota = query.overQuota;
        if (importing) {
            w.originRates = RatesForOrigin(agreements_, w.line, w.origin, out.declarationDate);
            for (const AgreementRate& a : w.originRates.agreements)
                if (a.kind == AgreementRate::Kind::Lapsed) w.lapsedTables << a.familyTables;
        }

        w.familyRate = -1;
        const auto consult = [&](const TaxFamily& f) {
            if (!ConsultFamily(f, w, out)) return false;
            if (w.familyRate >= 0 && w.familyRate < w.baseRate) w.baseRate = w.familyRate;
            return true;
        };
        if (importing) {
            for (const TaxFamily& f : kImportFamilies)
                if (!consult(f)) return out;
            ConsultAgreements(w, out);
        } else if (!consult(kExportTemporary)) {
            return out;
        }

        if (importing && w.addmark.contains(QLatin1Char('8'))) out.remarks << kAntiDumping;
        r.dutyRate = w.familyRate < 0 ? w.baseRate : std::min(w.familyRate, w.baseRate);
        if (importing) {
            SettleAgreementDuties(w, out);
            AddExtraDuties(w, out);
            out.remedies = RemediesFor(db_, w.line, w.origin, w.company, out.declarationDate, w.overQuota);
            for (const RemedyDuty& d : out.remedies) out.notes << d.remarks;
            // The general rate of a few lines is missing from the source: no duty passes for it.
            if (!MostFavoured(w.countryMark) && w.appliedLabel.isEmpty() && GeneralRateLost(w.line))
                w.undecided = QStringLiteral("本行普通稅率資料來源缺失");
        }
        out.appliedLabel = w.appliedLabel;
        NameAppliedRate(w, out);
        ComputeAmounts(w, out);
        out.computed = true;
    } catch (const DecimalError& e) {
        out.messages << EngineMessage{kAppTitle, DecimalErrorText(e), MessageIcon::None};
        ClearFigures(out);
    } catch (const DbError& e) {  // also the arithmetic's TaxError
        out.messages << EngineMessage{kAppTitle, e.description(), MessageIcon::None};
        if (dynamic_cast<const TaxError*>(&e)) ClearFigures(out);
    }
    return out;
}

void TaxEngine::ComputeAmounts(TaxWork& w, TaxOutcome& out)
{
    TaxResult& r = out.result;
    TaxAmounts& a = out.amounts;
    const Decimal dutyRate = Exact(r.dutyRate).percent();
    if (w.importing) {
        a.customsValue = w.value.fen();
    } else {
        // The export duty is no part of the export's customs value.
        a.customsValue = (w.value / (Decimal(1) + dutyRate)).fen();
        if (!dutyRate.isZero())
            out.notes << QStringLiteral("出口關稅不計入完稅價格：完稅價格＝離岸價格%1÷（1＋%2%）")
                             .arg(w.value.fen().toString(), FormatNumber(r.dutyRate));
    }
    Decimal duty = a.customsValue * dutyRate;
    if (!w.undecided.isEmpty()) {
        out.notes << w.undecided + QStringLiteral("，關稅未計算，增值稅、消費稅亦未計入關稅");
        out.dutyNote = QStringLiteral("（未計算）");
        duty = Decimal();
    } else if (!w.specificDuty.isZero()) {
        if (const std::optional<Decimal> q = QuantityIn(w, w.specificUnit)) {
            duty += *q * w.specificDuty;
        } else {
            out.notes << SecondQuantityMissing(w.specificUnit) +
                             QStringLiteral("，從量關稅（每%1%2元）未計算")
                                 .arg(w.specificUnit, w.specificDuty.toString());
            out.dutyNote = QStringLiteral("（未含從量部分）");
        }
    }
    a.duty = duty.fen();
    if (w.importing) {
        ExciseInput in;
        in.customsValue = a.customsValue;
        in.duty = a.duty;
        in.quantity = w.quantity;
        in.quantity2 = w.quantity2;
        in.unitValue = w.quantity.isZero() ? Exact(w.unitValue) : w.value / w.quantity;
        in.rate = r.exciseRate;
        out.excise = ComputeExcise(LookupExcise(db_, w.line), in);
        a.excise = out.excise.excise;
        r.exciseRate = out.excise.rate;
        if (!out.excise.remark.isEmpty()) out.notes << out.excise.remark;
        // A trade remedy's duty is levied on the customs value beside the duty; the import VAT
        // base includes it, as the announcements say.
        Decimal remedy;
        for (const RemedyDuty& d : out.remedies)
            if (d.computed) remedy += a.customsValue * Exact(d.rate).percent();
        a.remedyDuty = remedy.fen();
        if (!a.remedyDuty.isZero() && !a.excise.isZero())
            out.notes << QStringLiteral(
                "消費稅的計稅價格是否包含反傾銷稅等貿易救濟稅，未能從法規確認，未計入");
        a.vat = ((a.customsValue + a.duty + a.remedyDuty + a.excise) * Exact(r.vatRate).percent()).fen();
    }
    // The one-declaration waiver: each tax at or below the limit on its own. A sum that lacks a part
    // is not known to be that small.
    const bool dutyWhole = out.dutyNote.isEmpty();
    const bool vatWhole = dutyWhole && !out.excise.incomplete();
    bool waivedSome = false;  // an amount above 0 was waived
    if (dutyWhole && a.duty <= kWaiverLimit) {
        waivedSome = !a.duty.isZero();
        a.duty = Decimal();
        out.remarks << kDutyWaived;
    }
    if (vatWhole && !a.vat.isZero() && a.vat <= kWaiverLimit) {
        waivedSome = true;
        a.vat = Decimal();
        out.notes << QStringLiteral("進口環節增值稅額在50元以下，免徵");
    }
    if (!out.excise.incomplete() && !a.excise.isZero() && a.excise <= kWaiverLimit) {
        waivedSome = true;
        a.excise = Decimal();
        out.notes << QStringLiteral("進口環節消費稅額在50元以下，免徵");
    }
    if (waivedSome)
        out.notes << QStringLiteral(
            "免徵額度按人民幣50元計（原關稅條例的額度；關稅法下國務院規定的額度未能確認，請核對）");
    // The VAT base holds the duty and the excise: without a part of them the VAT is short as well.
    if (w.importing && (!out.dutyNote.isEmpty() || out.excise.incomplete()))
        out.vatNote = QStringLiteral("（基數不完整）");
    r.duty = a.duty.toDouble();
    r.vat = a.vat.toDouble();
    r.excise = a.excise.toDouble();
    out.customsValue = a.customsValue.toDouble();
    out.remedyDuty = a.remedyDuty.toDouble();
}

TaxCalcOutcome TaxEngine::CalculateTax(const TaxCalcInput& in)
{
    try {
        const auto price = [&] { return ReadExactAmount(in.price, QStringLiteral("請輸入單價！")); };
        const auto quantity = [&] { return ReadExactAmount(in.quantity, QStringLiteral("請輸入數量！")); };
        const auto exchange = [&] { return ReadExactAmount(in.exchange, QStringLiteral("請輸入匯率！")); };
        // Fields are read in the order the formula names them, left to right; an import's empty
        // insurance box is insurance not known.
        TermsValue terms;
        Decimal unitPrice;  // of one unit, in yuan
        if (const TermsRow* row = FindTermsRow(in.importing, in.terms); row && row->direct) {
            unitPrice = price() * exchange();
            terms.value = unitPrice * quantity();
        } else if (row) {
            const Decimal q = quantity();
            const Decimal p = price();
            const Decimal freight =
                row->freight != 0 ? ReadExactAmount(in.freight, QStringLiteral("請輸入運費！")) : Decimal();
            std::optional<Decimal> insurance;
            if (row->insurance != 0 && !(in.importing && in.insurance.trimmed().isEmpty()))
                insurance = ReadExactAmount(in.insurance, QStringLiteral("請輸入保險費！"));
            const Decimal x = exchange();
            terms = ValueFromTerms(in.importing, in.terms, p, q, freight, insurance, x);
            if (q.isZero()) throw TaxError(QStringLiteral("除數為零"));
            unitPrice = terms.value / q;
        }
        const Decimal q = quantity();
        const std::optional<double> quantity2 =
            in.quantity2.trimmed().isEmpty() ? std::nullopt : std::optional<double>(ReadField(in.quantity2));
        const QString direction = in.importing ? QStringLiteral("進口") : QStringLiteral("出口");
        TaxQuery query;
        query.code = in.code;
        query.quantity = q.toDouble();
        query.quantity2 = quantity2;
        query.unitValue = unitPrice.toDouble();
        query.value = terms.value;
        query.insuranceAssumed = terms.insuranceAssumed;
        query.origin = in.origin;
        query.importing = in.importing;
        query.declarationDate = in.declarationDate;
        query.company = in.company;
        query.overQuota = in.overQuota;
        TaxCalcOutcome calc;
        calc.tax = ComputeTax(query);
        // A computation that failed is the calculator's run-time error: no report.
        if (calc.tax.failed()) {
            calc.error = calc.tax.messages.first().text;
            return calc;
        }

        const TaxResult& r = calc.tax.result;
        const TaxAmounts& a = calc.tax.amounts;
        const QStringList lines = {
            QStringLiteral("    您模擬計算稅款。    方向： ") + direction,
            QStringLiteral("    關稅稅率:") + FormatNumber(r.dutyRate),
            QStringLiteral("    增值稅稅率:") + FormatNumber(r.vatRate),
            QStringLiteral("    消費稅稅率:") + FormatNumber(r.exciseRate),
            QString(),
            // Stopped before the sums, the line still shows the value the terms give.
            QStringLiteral("    關稅完稅價格:") +
                (calc.tax.computed ? a.customsValue : terms.value.fen()).toString(),
            QStringLiteral("    關稅:") + a.duty.toString() + calc.tax.dutyNote,
            QStringLiteral("    增值稅:") + a.vat.toString() + calc.tax.vatNote,
            QStringLiteral("    消費稅:") + a.excise.toString() + calc.tax.excise.totalNote,
            calc.tax.notesText(),
        };
        calc.reportText = lines.join(QStringLiteral("\r\n"));
        // Beside the duty: the trade remedies' duty, after the calculator's own lines.
        if (!calc.tax.remedies.empty())
            calc.reportText += QStringLiteral("\r\n    反傾銷稅等貿易救濟稅:") + a.remedyDuty.toString();
        if (!calc.tax.computed) return calc;  // stopped before the sums: nothing to name or add up
        calc.reportText += QStringLiteral("\r\n    適用稅率:") + calc.tax.appliedRate;
        if (!calc.tax.notApplied.isEmpty())
            calc.reportText +=
                QStringLiteral("\r\n    已查未適用的稅率:") + calc.tax.notApplied.join(QStringLiteral("、"));
        const Decimal total = a.duty + a.vat + a.excise + a.remedyDuty;
        const bool partial = !calc.tax.dutyNote.isEmpty() || calc.tax.excise.incomplete();
        calc.reportText += QStringLiteral("\r\n    稅款合計:") + total.toString() +
                           (partial ? QStringLiteral("（未含未計算部分）") : QString());
        return calc;
    } catch (const TaxError& e) {
        TaxCalcOutcome calc;
        calc.error = e.description();
        return calc;
    } catch (const DecimalError& e) {
        TaxCalcOutcome calc;
        calc.error = DecimalErrorText(e);
        return calc;
    }
}

TaxCalcOutcome CalculateAndTell(TaxEngine& engine, Desktop& desktop, const TaxCalcInput& input)
{
    desktop.setStatusText(QStringLiteral("正在計稅，請稍候..."));
    TaxCalcOutcome out = engine.CalculateTax(input);
    ShowMessages(desktop, out.messages);
    // Done or refused, the window is no longer busy.
    desktop.setStatusText(QStringLiteral("Ready..."));
    return out;
}

}  // namespace zy
