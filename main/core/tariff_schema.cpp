#include "core/tariff_schema.h"

#include <QString>

namespace zy {

namespace {
constexpr ColumnType T = ColumnType::Text;
constexpr ColumnType N = ColumnType::Number;
}  // namespace

const std::vector<TableDef>& TariffTables()
{
    static const std::vector<TableDef> tables = {
        {"zy",
         {{"codehs", T},
          {"code_s", T},
          {"name", T},
          {"low_rate", N},
          {"HIGH_RATE", N},
          {"TAX_RATE", N},
          {"reg_rate", N},
          {"out_rate", N},
          {"control_ma", T},
          {"addmark", T},
          {"unit_1", T}},
         {"codehs,code_s", "name"}},
        {"class1", {{"codehs", T}, {"code_s", T}, {"name", T}}, {"codehs"}},
        {"catalog1", {{"catalogno", T}, {"catach", T}, {"catana", T}}, {"catalogno"}},
        {"session1", {{"codehs", T}, {"name", T}}, {"codehs"}},
        {"note1", {{"catalogno", T}, {"note", T}}, {"catalogno"}},
        {"country1", {{"namech", T}, {"high", T}}, {"namech"}},
        // Every way an origin is written that names one country1 row (the origin resolver).
        {"countryalias", {{"alias", T}, {"country", T}, {"kind", T}, {"source", T}}, {"alias", "country"}},
        {"trade", {{"code", T}, {"trade", T}, {"ind", N}}, {"ind"}},
        {"dzb", {{"code", T}, {"area", T}, {"import", T}, {"export", T}}, {"code,area"}},
        {"list8", {{"code", T}, {"listtxt", T}}, {}},
        {"origin8", {{"code", T}, {"co", T}, {"txt", T}}, {}},
        {"Ciqlice", {{"co", T}}, {"co"}},
        {"Ciqliceout", {{"co", T}}, {"co"}},
        {"temptax",
         {{"codehs", T}, {"lowrate", N}, {"highrate", N}, {"addtax", N}, {"xf", N}, {"outtax", N}},
         {"codehs"}},
        // unit: the unit the specific amounts are stated per (a legal unit of the line).
        {"numbertax", {{"codehs", T}, {"lowtax", N}, {"hightax", N}, {"unit", T, true}}, {"codehs"}},
        {"doubletax",
         {{"codehs", T},
          {"price", N},
          {"lowrate", N},
          {"highrate", N},
          {"lowoverrate", N},
          {"highoverrate", N},
          {"lowtax", N},
          {"hightax", N},
          {"unit", T, true}},
         {"codehs"}},
        {"bankonTax", {{"codehs", T}, {"low_rate", N}}, {"codehs"}},
        {"mjlTax", {{"codehs", T}, {"low_rate", N}}, {"codehs"}},
        {"zhongba", {{"code", T}, {"rate", N}}, {"code"}},
        {"Thainland", {{"codehs", T}, {"tax", N}}, {"codehs"}},
        {"CEpatax", {{"codehs", T}, {"tax", N}}, {"codehs"}},
        {"CEPAAM", {{"code", T}, {"rate", N}}, {"code"}},
        {"tehui", {{"code", T}, {"rate", N}}, {"code"}},
        {"dmOTHER", {{"code", T}, {"rate", N}}, {"code"}},
        {"cm2003",
         {{"codehs", T},
          {"name1", T},
          {"tsrate", N},
          {"unit1", T},
          {"taxtype", T},
          {"taxrate", N},
          {"xf", N},
          {"xfrate", N},
          {"bs", T}},
         {"codehs"}},
        {"meta", {{"key", T}, {"value", T}}, {}},
        // The name search: character folding, everyday goods words, HS English texts.
        {"charfold", {{"ch", T}, {"fold", T}}, {}},
        {"everyday", {{"word", T}, {"target", T}, {"origin", T}, {"reason", T}}, {}},
        {"hsdesc", {{"code", T}, {"description", T}}, {}},
        // The commodity sheet's tables: read by nothing of the 2004 rules.
        {"elements", {{"code", T}, {"item", N}, {"element", T}}, {"code"}},
        // By line and partner: the tax looks up one partner's rate of a line.
        {"agreerate", {{"code", T}, {"partner", T}, {"rate", N}}, {"code,partner"}},
        {"agreetext", {{"code", T}, {"partner", T}, {"txt", T}}, {"code"}},
        {"lineinfo", {{"code", T}, {"unit_2", T}, {"outtemp", N}, {"rebate", T}, {"remark", T}}, {"code"}},
        // The supervision letters and inspection categories as data: read by the document rules
        // and the commodity sheet; empty in a database of 2004-vintage data.
        {"letter", {{"code", T}, {"name", T}, {"side", T}, {"doc", T}, {"cond", T}, {"ban", T}}, {}},
        {"letterdest", {{"code", T}, {"co", T}, {"since", T}, {"note", T}}, {"co"}},
        {"inspcode", {{"code", T}, {"name", T}, {"side", T}}, {}},
        {"lineinsp", {{"code", T}, {"insp", T}}, {"code"}},
        {"docrule", {{"key", T}, {"txt", T}}, {"key"}},
        // Lines whose rate the source lost (kind "general": a general rate below the MFN rate).
        {"lostrate", {{"code", T}, {"kind", T}, {"note", T}}, {"code"}},
        // The consumption tax as levied at import: amounts with their units, thresholds, lines taxed
        // elsewhere.
        {"excise",
         {{"code", T},
          {"rate", N},
          {"amount", N},
          {"unit", T},
          {"factor", N},
          {"factor2", N},
          {"unit2", T},
          {"threshold", N},
          {"per", T},
          {"lowrate", N},
          {"lowamount", N},
          {"levy", T},
          {"rule", T},
          {"source", T},
          // A class price over a tested quantity of `unit` at a fixed percent (cigarettes: a carton).
          {"testrate", N},
          {"testsize", N}},
         {"code"}},
        // What is controlled behind a line: dual-use catalogue entries, precursor chemicals (both by
        // ten-digit line), customs' classification decisions (by eight-digit subheading) and the
        // words the name search finds them by.
        {"dualitem",
         {{"code", T},
          {"name", T},
          {"techdesc", T},
          {"category", T},
          {"regime", T},
          {"licence", T},
          {"source", T}},
         {"code"}},
        {"precursor", {{"code", T}, {"name", T}, {"category", T}, {"source", T}}, {"code"}},
        {"decision",
         {{"id", T},
          {"code", T},
          {"name", T},
          {"description", T},
          {"reasoning", T},
          {"rules", T},
          {"announcement", T},
          {"date", T}},
         {"code"}},
        {"controlname", {{"word", T}, {"target", T}, {"kind", T}}, {}},
        // Today's agreements by origin, the dollar reference rate and origin-specific duties.
        {"agreement",
         {{"partner", T},
          {"name", T},
          {"label", T},
          {"infrce", T},
          {"source", T},
          {"family", T},
          {"rates", T}},
         {"partner"}},
        // A member from start to end (empty: always); after: what holds from end, "stop" or "check".
        {"agreemember",
         {{"partner", T}, {"country", T}, {"note", T}, {"start", T}, {"end", T}, {"after", T}},
         {"country"}},
        {"agreeduty",
         {{"code", T},
          {"partner", T},
          {"kind", T},
          {"rate", N},
          {"amount", N},
          {"unit", T},
          {"price", N},
          {"overrate", N},
          {"overamount", N}},
         {"code"}},
        {"refrate", {{"currency", T}, {"rate", N}, {"date", T}, {"source", T}}, {}},
        // Customs' monthly yuan per dollar: month (YYYY-MM), rate, the day it was published, source.
        {"usdmonth", {{"month", T}, {"rate", N}, {"date", T}, {"source", T}}, {"month"}},
        {"extraduty",
         {{"origin", T},
          {"measure", T},
          {"name", T},
          {"announcement", T},
          {"codes", T},
          {"within", T},
          {"rate", N},
          {"start", T},
          {"end", T},
          {"after", T},
          {"source", T}},
         {"origin"}},
        // Trade remedies: one row per measure and origin ("*": every origin not named), and the
        // producers or exporters a measure names with their own rate.
        {"remedy",
         {{"id", T},
          {"kind", T},
          {"name", T},
          {"origin", T},
          {"rate", N},
          {"start", T},
          {"end", T},
          {"review", T},
          {"announcement", T},
          {"codes", T},
          {"lines", T},
          {"partial", T},
          {"quota", T},
          {"check", T},
          {"source", T}},
         {"origin"}},
        {"remedyfirm",
         {{"id", T}, {"origin", T}, {"company", T}, {"rate", N}, {"undertaking", T}, {"check", T}},
         {"id,origin"}},
    };
    return tables;
}

bool InEveryVintage(const TableDef& table)
{
    static const char* const original[] = {
        "zy",     "class1",  "catalog1",  "session1",   "note1",   "country1",  "trade",     "dzb",
        "list8",  "origin8", "Ciqlice",   "Ciqliceout", "temptax", "numbertax", "doubletax", "bankonTax",
        "mjlTax", "zhongba", "Thainland", "CEpatax",    "CEPAAM",  "tehui",     "dmOTHER",   "cm2003"};
    for (const char* name : original)
        if (QString::fromLatin1(name).compare(QLatin1String(table.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const TableDef* FindTable(const std::string& name)
{
    for (const auto& t : TariffTables())
        if (QString::fromStdString(name).compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

}  // namespace zy
