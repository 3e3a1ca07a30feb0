#include "tax/tax_engine.h"

#include "core/text_util.h"
#include "tax/agreement_rates.h"

#include <QElapsedTimer>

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

// The local date, read from the clock at most once a second: reading it reads the time zone
// file, which cost more than the rest of a line's tax.
QDate Today()
{
    thread_local QDate day;
    thread_local QElapsedTimer since;
    if (!since.isValid() || since.elapsed() >= 1000) {
        day = QDate::currentDate();
        since.start();
    }
    return day;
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
    std::vector<std::pair<double, double>>
        options;  // non-ad-valorem agreement duties: (percent, yuan per unit)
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

QString TaxEngine::LookupCountryMark(const QString& origin)
{
    const QueryCursor c =
        db_.lookup(QStringLiteral("select high from country1 where namech like ? order by rowid limit 1"),
                   {QString(QLatin1Char('%') + origin + QLatin1Char('%'))});
    if (c.atEnd()) {
        records_.documentLists.notesText += kOriginWrong;
        return QString();
    }
    return c.text(QStringLiteral("high"));
}

bool TaxEngine::ConsultFamily(const TaxFamily& f, TaxWork& w)
{
    if (!w.addmark.contains(QLatin1Char(f.flag))) return true;
    if (f.origin && w.origin != QString::fromUtf8(f.origin)) return true;
    if (f.kind == Kind::Temporary && !MarkIsL(w.countryMark)) return true;

    QString& notes = records_.documentLists.notesText;
    QueryCursor c = FamilyRows(db_, f.table, f.key, f.prefix, w.code);
    if (c.atEnd() && f.kind == Kind::Bangladesh) c = FamilyRows(db_, "bankonTax", f.key, f.prefix, w.code);
    if (c.atEnd()) {
        notes += kCodeWrong;
        return f.kind == Kind::Bangladesh;
    }

    TaxResult& r = records_.taxResult;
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
    notes += QString::fromUtf8(f.label);
    w.consultedTables << QString::fromLatin1(f.table);
    return true;
}

void TaxEngine::ConsultAgreements(TaxWork& w)
{
    QString& notes = records_.documentLists.notesText;
    for (const AgreementRate& a :
         agreements_.forLine(w.line, w.origin, today_.isValid() ? today_ : Today())) {
        // A family of the older tables already gave this rate under its own label.
        const bool covered = std::any_of(a.familyTables.begin(), a.familyTables.end(), [&](const QString& t) {
            return w.consultedTables.contains(t, Qt::CaseInsensitive);
        });
        if (covered) {
            notes += a.note;
            continue;
        }
        if (a.kind == AgreementRate::Kind::NotBundled) {
            notes += a.label + QStringLiteral("未收錄，不按協定稅率計稅");
            continue;
        }
        notes += a.label;
        if (a.kind == AgreementRate::Kind::Quota)
            notes += QStringLiteral("（關稅配額內%1%，僅配額內適用，未計入）").arg(FormatNumber(a.rate));
        notes += a.note;
        const std::optional<std::pair<double, double>> duty = a.duty(w.unitValue, w.usdRate);
        if (!duty) continue;
        if (duty->second == 0) {
            w.familyRate = duty->first;
            if (w.familyRate < w.baseRate) w.baseRate = w.familyRate;
        } else {
            w.options.push_back(*duty);
        }
    }
}

// An agreement duty with an amount per unit wins when it comes to less than the duty settled so far.
void TaxEngine::SettleAgreementDuties(TaxWork& w)
{
    TaxResult& r = records_.taxResult;
    const double customsValue = RoundHalfEven(w.quantity * w.unitValue, 0);
    const auto amount = [&](double rate, double perUnit) {
        return customsValue * rate / 100 + w.quantity * perUnit;
    };
    for (const auto& [rate, perUnit] : w.options) {
        if (amount(rate, perUnit) < amount(r.dutyRate, w.specificDuty)) {
            r.dutyRate = rate;
            w.specificDuty = perUnit;
        }
    }
}

void TaxEngine::AddExtraDuties(TaxWork& w)
{
    const QDate today = today_.isValid() ? today_ : Today();
    for (const ExtraDuty& d : agreements_.extraDuties(w.line, w.origin, today)) {
        records_.documentLists.notesText += ExtraDutyRemark(d);
        if (!d.check) records_.taxResult.dutyRate += d.rate;
    }
}

void TaxEngine::ComputeTax(const QString& codeText, double quantity, double unitValue, const QString& origin,
                           bool importing, std::optional<double> quantity2)
{
    lastExcise_ = ExciseOutcome{};
    QString& notes = records_.documentLists.notesText;
    TaxResult& r = records_.taxResult;
    notes.clear();
    TaxWork w;
    w.code = CleanCode(codeText);
    w.quantity = quantity;
    w.quantity2 = quantity2;
    w.unitValue = unitValue;
    w.origin = origin.trimmed();  // as typed: blanks around a name are no part of it
    w.importing = importing;
    r = TaxResult{};
    if (w.code.size() < 8) {
        notes += kCodeTooShort;
        return;
    }
    try {
        w.countryMark = LookupCountryMark(w.origin);
        w.usdRate = agreements_.usdRate();
        {
            static const QString columns = QStringLiteral(
                "select codehs, code_s, LOW_RATE, high_rate, tax_rate, reg_rate, addmark, "
                "out_rate from zy where ");
            const QueryCursor row =
                w.code.size() == 8
                    ? [&] {
                          const PrefixMatch match = MatchPrefix(QStringLiteral("codehs"), w.code);
                          return db_.query(columns + match.condition + QStringLiteral(" order by rowid limit 2"),
                                           match.values);
                      }()
                    : db_.query(columns + QStringLiteral("codehs = ? and code_s = ? order by rowid limit 2"),
                                {w.code.left(8), w.code.mid(8, 2)});
            if (row.atEnd()) {
                notes += kCodeWrong;
                return;
            }
            if (row.rowCount() > 1) notes += kManyLines;
            w.line = row.text(QStringLiteral("codehs")) + row.text(QStringLiteral("code_s"));
            w.baseRate = row.number(MostFavoured(w.countryMark) ? QStringLiteral("LOW_RATE")
                                                                : QStringLiteral("high_rate"));
            r.vatRate = row.number(QStringLiteral("tax_rate"));
            r.exciseRate = row.numberOr(QStringLiteral("reg_rate"), 0);
            w.addmark = row.text(QStringLiteral("addmark"));
            if (!importing) {
                w.baseRate = row.number(QStringLiteral("out_rate"));
                notes += kExporting;
            }
        }

        w.familyRate = -1;
        w.specificDuty = 0;
        const auto consult = [&](const TaxFamily& f) {
            if (!ConsultFamily(f, w)) return false;
            if (w.familyRate >= 0 && w.familyRate < w.baseRate) w.baseRate = w.familyRate;
            return true;
        };
        if (importing) {
            for (const TaxFamily& f : kImportFamilies)
                if (!consult(f)) return;
            ConsultAgreements(w);
        } else if (!consult(kExportTemporary)) {
            return;
        }

        if (importing && w.addmark.contains(QLatin1Char('8'))) notes += kAntiDumping;
        r.dutyRate = w.familyRate < 0 ? w.baseRate : std::min(w.familyRate, w.baseRate);
        if (importing) {
            SettleAgreementDuties(w);
            AddExtraDuties(w);
        }
        ComputeAmounts(w);
    } catch (const DbError& e) {  // also the arithmetic's TaxError
        desktop_.message(kAppTitle, e.description(), MessageIcon::None);
    }
}

void TaxEngine::ComputeAmounts(const TaxWork& w)
{
    TaxResult& r = records_.taxResult;
    const double customsValue = Checked(RoundHalfEven(w.quantity * w.unitValue, 0));
    r.duty = Checked(RoundHalfEven(customsValue * r.dutyRate / 100 + w.quantity * w.specificDuty, 2));
    if (w.importing) {
        ExciseInput in;
        in.customsValue = customsValue;
        in.duty = r.duty;
        in.quantity = w.quantity;
        in.quantity2 = w.quantity2;
        in.unitValue = w.unitValue;
        in.rate = r.exciseRate;
        lastExcise_ = ComputeExcise(LookupExcise(db_, w.line), in);
        r.excise = lastExcise_.excise;
        r.exciseRate = lastExcise_.rate;
        records_.documentLists.notesText += lastExcise_.remark;
        r.vat = Checked(RoundHalfEven((customsValue + r.duty + r.excise) * r.vatRate / 100, 2));
    }
    if (r.duty < 50) {
        r.duty = 0;
        records_.documentLists.notesText += kDutyWaived;
    }
}

TaxCalcOutcome TaxEngine::CalculateTax(const TaxCalcInput& in)
{
    desktop_.setStatusText(QStringLiteral("正在計稅，請稍候..."));
    try {
        const double unitValue = TermsUnitValue(in.importing, in.terms, [&](PriceField f) {
            switch (f) {
                case PriceField::Price:
                    return ReadField(in.price);
                case PriceField::Quantity:
                    return ReadField(in.quantity);
                case PriceField::Freight:
                    return ReadField(in.freight);
                case PriceField::Insurance:
                    return ReadField(in.insurance);
                case PriceField::Exchange:
                    break;
            }
            return ReadField(in.exchange);
        });
        const double quantity = ReadField(in.quantity);
        const std::optional<double> quantity2 =
            in.quantity2.trimmed().isEmpty() ? std::nullopt : std::optional<double>(ReadField(in.quantity2));
        const QString direction = in.importing ? QStringLiteral("進口") : QStringLiteral("出口");
        records_.documentLists.notesText.clear();
        ComputeTax(in.code, quantity, unitValue, in.origin, in.importing, quantity2);

        const TaxResult& r = records_.taxResult;
        const double customsValue = Checked(RoundHalfEven(unitValue * quantity, 0));
        const QStringList lines = {
            QStringLiteral("    您類比計算稅款。    方向： ") + direction,
            QStringLiteral("    關稅稅率:") + FormatNumber(r.dutyRate),
            QStringLiteral("    增值稅稅率:") + FormatNumber(r.vatRate),
            QStringLiteral("    消費稅稅率:") + FormatNumber(r.exciseRate),
            QString(),
            QStringLiteral("    關稅完稅價格:") + FormatNumber(customsValue),
            QStringLiteral("    關稅:") + FormatNumber(r.duty),
            QStringLiteral("    增值稅:") + FormatNumber(r.vat),
            QStringLiteral("    消費稅:") + FormatNumber(r.excise) + lastExcise_.totalNote,
            records_.documentLists.notesText,
        };
        desktop_.setStatusText(QStringLiteral("Ready..."));
        return {lines.join(QStringLiteral("\r\n")), QString()};
    } catch (const TaxError& e) {
        return {QString(), e.description()};
    }
}

}  // namespace zy
