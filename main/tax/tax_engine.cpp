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

}  // namespace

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

struct TaxWork {
    QString code;
    QString line;  // the ten-digit code of the line found
    double quantity = 0;
    std::optional<double> quantity2;
    double unitValue = 0;
    QString origin;
    bool importing = true;
    QString countryMark;
    QString addmark;
    double baseRate = 0;
    double familyRate = -1;  // negative: no family rate yet
    double specificDuty = 0;
    double usdRate = UsdConversion;
    QStringList consultedTables;  // of the families that gave a rate
    QString appliedLabel;         // of the rate that lowered the base rate last
    OriginRates originRates;
    QStringList lapsedTables;  // family tables of a preference the origin has lost by the day
    QString company;
    bool overQuota = false;
    // Non-ad-valorem agreement duties: ((percent, yuan per unit), label).
    std::vector<std::pair<std::pair<double, double>, QString>> options;
};

namespace {

using Kind = FamilyKind;

// In the order they are consulted; labels are appended in this order.
const TaxFamily kImportFamilies[] = {
    {'W', Kind::Temporary, nullptr, "temptax", "codehs", true, "lowrate", "暫定稅率"},
    {'V', Kind::Specific, nullptr, "numbertax", "codehs", true, nullptr, "從量稅"},
    {'v', Kind::Compound, nullptr, "doubletax", "codehs", true, nullptr, "複合稅"},
    {'M', Kind::Bangladesh, "孟加拉國", "mjlTax", "codehs", false, "low_rate", "曼谷稅率"},
    {'M', Kind::Rate, "韓國", "bankonTax", "codehs", false, "low_rate", "曼谷稅率"},
    {'M', Kind::Rate, "斯里蘭卡", "bankonTax", "codehs", false, "low_rate", "曼谷稅率"},
    {'M', Kind::Rate, "印度", "bankonTax", "codehs", false, "low_rate", "曼谷稅率"},
    {'A', Kind::Rate, "巴基斯坦", "zhongba", "code", false, "rate", "中巴稅率"},
    {'m', Kind::Rate, "泰國", "Thainland", "codehs", false, "tax", "中泰稅率"},
    {'n', Kind::Rate, "中國香港", "cepatax", "codehs", false, "tax", "CEPA稅率"},
    {'S', Kind::Rate, "中國澳門", "CEPAAM", "code", false, "rate", "CEPA稅率"},
    {'a', Kind::Rate, "柬埔寨", "tehui", "code", false, "rate", "特惠稅率"},
    {'B', Kind::Rate, "緬甸", "tehui", "code", false, "rate", "特惠稅率"},
    {'C', Kind::Rate, "老撾", "tehui", "code", false, "rate", "特惠稅率"},
    {'D', Kind::Rate, "孟加拉國", "tehui", "code", false, "rate", "特惠稅率"},
    {'F', Kind::Rate, "汶萊", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'G', Kind::Rate, "柬埔寨", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'I', Kind::Rate, "印度尼西亞", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'J', Kind::Rate, "老撾", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'N', Kind::Rate, "馬來西亞", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'O', Kind::Rate, "緬甸", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'P', Kind::Rate, "新加坡", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'Q', Kind::Rate, "泰國", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
    {'r', Kind::Rate, "越南", "dmOTHER", "code", false, "rate", "東盟早期收穫稅率"},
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
            w.specificDuty =
                c.number(MostFavoured(w.countryMark) ? QStringLiteral("lowtax") : QStringLiteral("hightax"));
            w.familyRate = 0;
            break;
        case Kind::Compound: {
            const double dollars = w.unitValue / w.usdRate;
            const bool low = MarkIsL(w.countryMark);
            if (dollars < c.number(QStringLiteral("price"))) {
                w.familyRate = c.number(low ? QStringLiteral("lowrate") : QStringLiteral("highrate"));
            } else {
                w.familyRate = c.number(low ? QStringLiteral("lowoverrate") : QStringLiteral("highoverrate"));
                w.specificDuty = c.number(low ? QStringLiteral("lowtax") : QStringLiteral("hightax"));
            }
            break;
        }
        case Kind::Bangladesh:
        case Kind::Rate:
            w.familyRate = c.number(QLatin1String(f.column));
            break;
    }
    const QString label = QString::fromUtf8(f.label);
    out.remarks << label;
    out.ratesConsulted << label;
    w.consultedTables << QString::fromLatin1(f.table);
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
            if (!a.note.isEmpty()) out.remarks << a.note;
            continue;
        }
        if (a.kind == AgreementRate::Kind::NotBundled) {
            out.remarks << a.label + QStringLiteral("未收錄，不按協定稅率計稅");
            continue;
        }
        out.remarks << a.label;
        if (a.kind == AgreementRate::Kind::Quota)
            out.remarks
                << QStringLiteral("（關稅配額內%1%，僅配額內適用，未計入）").arg(FormatNumber(a.rate));
        if (!a.note.isEmpty()) out.remarks << a.note;
        if (a.kind == AgreementRate::Kind::Compound && !dayRate) {
            dayRate = agreements_.usdRate(out.declarationDate);
            if (!dayRate->remark.isEmpty()) out.remarks << dayRate->remark;
        }
        const std::optional<std::pair<double, double>> duty =
            a.duty(w.unitValue, dayRate ? dayRate->rate : w.usdRate);
        if (!duty) continue;
        out.ratesConsulted << a.label;
        if (duty->second == 0) {
            w.familyRate = duty->first;
            if (w.familyRate < w.baseRate) {
                w.baseRate = w.familyRate;
                w.appliedLabel = a.label;
            }
        } else {
            w.options.push_back({*duty, a.label});
        }
    }
}

// An agreement duty with an amount per unit wins when it comes to less than the duty settled so far.
void TaxEngine::SettleAgreementDuties(TaxWork& w, TaxOutcome& out)
{
    TaxResult& r = out.result;
    const double customsValue = RoundHalfEven(w.quantity * w.unitValue, 0);
    const auto amount = [&](double rate, double perUnit) {
        return customsValue * rate / 100 + w.quantity * perUnit;
    };
    for (const auto& [duty, label] : w.options) {
        const auto& [rate, perUnit] = duty;
        if (amount(rate, perUnit) < amount(r.dutyRate, w.specificDuty)) {
            r.dutyRate = rate;
            w.specificDuty = perUnit;
            w.appliedLabel = label;
        }
    }
}

void TaxEngine::AddExtraDuties(TaxWork& w, TaxOutcome& out)
{
    for (const ExtraDuty& d : w.originRates.extraDuties) out.remarks << ExtraDutyRemark(d);
    out.result.dutyRate += w.originRates.extraRate();
}

TaxOutcome TaxEngine::ComputeTax(const TaxQuery& query)
{
    TaxOutcome out;
    out.declarationDate = query.declarationDate.isValid() ? query.declarationDate : today();
    TaxResult& r = out.result;
    TaxWork w;
    w.code = CleanCode(query.code);
    w.quantity = query.quantity;
    w.quantity2 = query.quantity2;
    w.unitValue = query.unitValue;
    w.origin = query.origin.trimmed();  // as typed: blanks around a name are no part of it
    out.originGiven = query.origin;
    w.importing = query.importing;
    const bool importing = query.importing;
    if (w.code.size() < 8) {
        out.remarks << kCodeTooShort;
        return out;
    }
    // A negative or non-finite amount gives no figures: the field's message says why.
    const auto refuse = [&](double v, const QString& text) {
        if (std::isfinite(v) && v >= 0) return false;
        out.messages << EngineMessage{kAppTitle, text, MessageIcon::None};
        return true;
    };
    if (refuse(query.quantity, QStringLiteral("請輸入數量！")) ||
        refuse(query.unitValue, QStringLiteral("請輸入單價！")) ||
        (query.quantity2 && refuse(*query.quantity2, QStringLiteral("第二數量必須是不小於0的數字！"))))
        return out;
    try {
        w.countryMark = LookupCountryMark(w, out);
        w.usdRate = agreements_.usdRate();
        {
            static const QString columns =
                QStringLiteral("codehs, code_s, LOW_RATE, high_rate, tax_rate, reg_rate, addmark, out_rate");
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
            if (!importing) {
                w.baseRate = row.number(QStringLiteral("out_rate"));
                out.remarks << kExporting;
            }
        }

        // The 2026 tariff for a day of another year: its rates, and the report says so.
        if (const int year = edition(); year > 0 && out.declarationDate.year() != year)
            out.remarks << QStringLiteral("申報日期%1不在%2年內，以上按本資料庫%2年版稅則的稅率計算；")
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
        w.specificDuty = 0;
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
            for (const RemedyDuty& d : out.remedies) out.remarks << d.remarks;
        }
        out.appliedLabel = w.appliedLabel;
        ComputeAmounts(w, out);
        out.computed = true;
    } catch (const DbError& e) {  // also the arithmetic's TaxError
        out.messages << EngineMessage{kAppTitle, e.description(), MessageIcon::None};
        // An overflow leaves no figure that could pass for a result.
        if (dynamic_cast<const TaxError*>(&e)) {
            out.result = TaxResult();
            out.remedyDuty = 0;
            out.customsValue = 0;
        }
    }
    return out;
}

void TaxEngine::ComputeAmounts(const TaxWork& w, TaxOutcome& out)
{
    TaxResult& r = out.result;
    const double customsValue = Checked(RoundHalfEven(w.quantity * w.unitValue, 0));
    out.customsValue = customsValue;
    r.duty = Checked(RoundHalfEven(customsValue * r.dutyRate / 100 + w.quantity * w.specificDuty, 2));
    if (w.importing) {
        ExciseInput in;
        in.customsValue = customsValue;
        in.duty = r.duty;
        in.quantity = w.quantity;
        in.quantity2 = w.quantity2;
        in.unitValue = w.unitValue;
        in.rate = r.exciseRate;
        out.excise = ComputeExcise(LookupExcise(db_, w.line), in);
        r.excise = out.excise.excise;
        r.exciseRate = out.excise.rate;
        if (!out.excise.remark.isEmpty()) out.remarks << out.excise.remark;
        // A trade remedy's duty is levied on the customs value beside the duty; the import VAT
        // base includes it, as the announcements say.
        double remedy = 0;
        for (const RemedyDuty& d : out.remedies) remedy += d.duty(customsValue);
        out.remedyDuty = Checked(RoundHalfEven(remedy, 2));
        if (out.remedyDuty > 0 && r.excise > 0)
            out.remarks << QStringLiteral(
                "消費稅的計稅價格是否包含反傾銷稅等貿易救濟稅，未能從法規確認，未計入；");
        r.vat =
            Checked(RoundHalfEven((customsValue + r.duty + out.remedyDuty + r.excise) * r.vatRate / 100, 2));
    }
    if (r.duty < 50) {
        r.duty = 0;
        out.remarks << kDutyWaived;
    }
}

TaxCalcOutcome TaxEngine::CalculateTax(const TaxCalcInput& in)
{
    try {
        const double unitValue = TermsUnitValue(in.importing, in.terms, [&](PriceField f) {
            switch (f) {
                case PriceField::Price:
                    return ReadAmount(in.price, QStringLiteral("請輸入單價！"));
                case PriceField::Quantity:
                    return ReadAmount(in.quantity, QStringLiteral("請輸入數量！"));
                case PriceField::Freight:
                    return ReadAmount(in.freight, QStringLiteral("請輸入運費！"));
                case PriceField::Insurance:
                    return ReadAmount(in.insurance, QStringLiteral("請輸入保險費！"));
                case PriceField::Exchange:
                    break;
            }
            return ReadAmount(in.exchange, QStringLiteral("請輸入匯率！"));
        });
        const double quantity = ReadAmount(in.quantity, QStringLiteral("請輸入數量！"));
        const std::optional<double> quantity2 =
            in.quantity2.trimmed().isEmpty() ? std::nullopt : std::optional<double>(ReadField(in.quantity2));
        const QString direction = in.importing ? QStringLiteral("進口") : QStringLiteral("出口");
        TaxQuery query;
        query.code = in.code;
        query.quantity = quantity;
        query.quantity2 = quantity2;
        query.unitValue = unitValue;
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
        const double customsValue = Checked(RoundHalfEven(unitValue * quantity, 0));
        const QStringList lines = {
            QStringLiteral("    您模擬計算稅款。    方向： ") + direction,
            QStringLiteral("    關稅稅率:") + FormatNumber(r.dutyRate),
            QStringLiteral("    增值稅稅率:") + FormatNumber(r.vatRate),
            QStringLiteral("    消費稅稅率:") + FormatNumber(r.exciseRate),
            QString(),
            QStringLiteral("    關稅完稅價格:") + FormatNumber(customsValue),
            QStringLiteral("    關稅:") + FormatNumber(r.duty),
            QStringLiteral("    增值稅:") + FormatNumber(r.vat),
            QStringLiteral("    消費稅:") + FormatNumber(r.excise) + calc.tax.excise.totalNote,
            calc.tax.notesText(),
        };
        calc.reportText = lines.join(QStringLiteral("\r\n"));
        // Beside the duty: the trade remedies' duty, after the calculator's own lines.
        if (!calc.tax.remedies.empty())
            calc.reportText +=
                QStringLiteral("\r\n    反傾銷稅等貿易救濟稅:") + FormatNumber(calc.tax.remedyDuty);
        return calc;
    } catch (const TaxError& e) {
        TaxCalcOutcome calc;
        calc.error = e.description();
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
