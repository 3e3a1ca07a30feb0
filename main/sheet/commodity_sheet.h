#pragma once
// The commodity sheet: what the bundled tariff knows about one tariff line beyond the 2004
// tables (declaration elements, the rate of every agreement partner, the second unit, the
// export temporary rate, the rebate as stated and the remarks), with the line's own rates.

#include "core/controlled_goods.h"
#include "core/desktop.h"
#include "core/engine_message.h"
#include "core/remedies.h"
#include "core/tariff_db.h"
#include "tax/agreement_rates.h"
#include "tax/excise.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zy {

struct PartnerRate {
    QString partner;
    double rate = 0;  // percent
};

struct PartnerText {
    QString partner;
    QString text;  // an agreement duty in words (specific, compound, in-quota)
};

// Specific duty in yuan per unit of quantity (mark "V").
struct SpecificDuty {
    double mfn = 0;
    double general = 0;
    QString unit;  // the unit the amounts are per; empty when the database does not say
};

// Compound duty (mark "v"): below the threshold (US dollars per unit) an ad valorem rate,
// at or above it an ad valorem rate plus yuan per unit; MFN and general classes.
struct CompoundDuty {
    double threshold = 0;
    double mfnBelow = 0, mfnAbove = 0, mfnAmount = 0;
    double generalBelow = 0, generalAbove = 0, generalAmount = 0;
    QString unit;  // of the threshold and the amounts; empty when the database does not say
};

// A supervision letter or an inspection category of a line, with its current name and side.
struct LineControl {
    QString kind;  // "supervision" or "inspection"
    QString code;
    QString name;  // empty when the table does not know the code
    QString side;  // 進口, 出口 or 進出口
};

struct SheetLine {
    QString code;  // codehs followed by code_s
    QString name;
    QString unit1;
    QString unit2;
    double mfnRate = 0;
    double generalRate = 0;
    // Why the general rate is not known (the source lost it); empty when it is.
    QString generalRateLost;
    double vatRate = 0;
    double exciseRate = 0;
    double exportRate = 0;
    std::optional<double> temporaryRate;  // import temporary rate (mark "W")
    std::optional<SpecificDuty> specificDuty;
    std::optional<CompoundDuty> compoundDuty;
    std::optional<double> exciseAmount;  // specific consumption tax, yuan per unit
    std::optional<ExciseRule> excise;    // the consumption tax as levied at import, where a rule says more
    std::optional<double> exportTemporaryRate;
    QString rebate;                           // as the tariff states it, e.g. "9%,13%"
    std::vector<PartnerRate> agreements;      // lowest first; equal rates in the tariff's order
    std::vector<PartnerText> agreementTexts;  // in the tariff's order
    QStringList elements;                     // declaration elements, in their order
    QString remark;
    // The line's supervision letters, then its inspection categories; empty when the database
    // has no letter table.
    std::vector<LineControl> controls;
    bool controlsRead = false;  // the database has the letter tables
    // The agreements that apply from the origin asked for (the tax engine's own answer).
    std::vector<AgreementRate> originRates;
    // The additional duties on goods of that origin on the sheet's day.
    std::vector<ExtraDuty> extraDuties;
    // The catalogue entries and classification decisions behind the line.
    ControlledGoods controlled;
    // The anti-dumping, countervailing and safeguard measures on the line, every origin.
    std::vector<RemedyMeasure> remedies;

    // The lowest agreement rate and every partner that has it; nullopt / empty without any.
    std::optional<double> lowestAgreementRate() const;
    QStringList lowestPartners() const;
};

struct CommoditySheet {
    QString code;  // the code asked for, cleaned
    std::vector<SheetLine> lines;
    // The database has no sheet tables (built before them): only the zy part is filled.
    bool sheetTablesMissing = false;
    QString origin;  // empty: no origin asked for
    QDate date;      // the day the dated rates were judged on
    double usdRate = kFixedUsdConversion;
};

class SheetEngine {
public:
    // The desktop gives the clock only: the engine shows nothing.
    SheetEngine(TariffConnection& db, Desktop& desktop) : db_(db), desktop_(desktop) {}

    // The sheet of a ten-digit code, or of every line of an eight-digit code. A code of
    // another length, a code without lines and a database error give nullopt and leave their
    // message in messages().
    // With an origin, each line also lists the agreement rates and additional duties that apply
    // from it on `date` (invalid: today).
    std::optional<CommoditySheet> ReadCommoditySheet(const QString& codeText,
                                                     const QString& origin = QString(),
                                                     const QDate& date = QDate());
    // What the last ReadCommoditySheet has to tell the person.
    const EngineMessages& messages() const { return messages_; }

private:
    SheetLine ReadLine(const QueryCursor& zyRow, bool sheetTables);
    bool HasSheetTables();
    bool HasTable(const QString& name);
    // The letters and categories of a line from the letter tables; false without them.
    bool ReadControls(const QString& code, const QString& letters, std::vector<LineControl>& out);

    TariffConnection& db_;
    Desktop& desktop_;
    EngineMessages messages_;
};

// The messages of ReadCommoditySheet.
QString SheetCodeLengthMessage();
QString SheetNotFoundMessage(const QString& code);

// The lowest ad valorem duty rate the sheet shows for its origin: the MFN rate, the temporary
// rate and every ad valorem agreement rate of the origin.
double LowestOriginRate(const SheetLine& line);

// The declaration form of the elements: their texts joined by "|", answers left to the user.
QString DeclarationTemplate(const SheetLine& line);

// The sheet as report text (CR LF line ends), as the dialog shows and prints it.
QString CommoditySheetText(const CommoditySheet& sheet);
// The sheet as a JSON object (zytool sheet --json).
QJsonObject CommoditySheetJson(const CommoditySheet& sheet);

}  // namespace zy
