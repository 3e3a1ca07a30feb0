#pragma once
// What is controlled behind a tariff line: the goods the dual-use catalogue and the precursor
// chemical lists name under it, and customs' classification decisions on it or its heading.
// A line covers many goods; only the named ones need the licence.

#include "core/tariff_db.h"

#include <QJsonObject>
#include <QString>
#include <vector>

namespace zy {

struct DualUseEntry {
    QString name;
    QString techdesc;  // empty when the name says it all
    QString category;  // control number or chemical schedule; may be empty
    QString regime;    // as the source gives it
    QString licence;
    QString source;
};

struct PrecursorEntry {
    QString name;
    QString category;  // the list that names it
    QString source;
};

struct ClassificationDecision {
    QString id;
    QString code;  // eight-digit subheading
    QString name;
    QString description;
    QString reasoning;
    QString rules;
    QString announcement;
    QString date;
    bool onLine = false;  // the decision's code begins the line's code
};

struct ControlledGoods {
    std::vector<DualUseEntry> dualUse;
    std::vector<PrecursorEntry> precursors;
    std::vector<ClassificationDecision> decisions;  // the line's own first, then the heading's

    bool empty() const { return dualUse.empty() && precursors.empty() && decisions.empty(); }
};

// The entries of a ten-digit line (decisions: on the line or anywhere in its heading). A database
// built before these tables gives nothing; a database error raises DbError.
ControlledGoods ReadControlledGoods(TariffConnection& db, const QString& code);

// How many dual-use entries and precursors name a line or, for a shorter code, the lines it begins.
int ControlledEntryCount(TariffConnection& db, const QString& code);

// The audit report's section of one line (CR LF lines, ending in one), empty without entries:
// the names of the catalogue's entries (the first ones and the count when there are many) and of
// the precursors, each list with the sentence that only the listed goods need the licence.
QString ControlledGoodsAuditText(const ControlledGoods& goods);

// The commodity sheet's section: every entry with its description, category, regime and source,
// and the decisions with their reasoning and announcement. Empty without entries.
QString ControlledGoodsSheetText(const ControlledGoods& goods);
QJsonObject ControlledGoodsJson(const ControlledGoods& goods);

// The audit names at most this many entries of one list; the sheet holds them all.
inline constexpr int kAuditListedEntries = 12;

}  // namespace zy
