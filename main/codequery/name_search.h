#pragma once
// The widened search of the combined code table: beside the codes that begin with the text
// and the names that contain it, the lines that the same text finds in the other script or
// a variant form, through an everyday goods word, or through the HS English texts.

#include "codequery/code_search.h"
#include "core/tariff_db.h"

#include <optional>

namespace zy {

// Where a line stands in a widened result, best first; each line is listed once. The rows of
// the plain search keep their code order as one block; the added rows sit before it (the
// everyday word's lines, names that are the text or begin with it) or after it.
enum class SearchRank {
    EverydayWord = 0,        // the text is an everyday goods word of the line (shown first, taken
                             // out of the plain block when it lists the line too)
    NameIs = 1,              // the folded name is the folded text (shown first, likewise)
    NameStarts = 2,          // the folded name begins with the folded text
    CatalogueName = 3,       // the text is a name of a catalogue entry or classification decision of the line
    Plain = 10,              // the plain search's block
    NameHolds = 11,          // the folded name holds the folded text
    EnglishHeading = 12,     // every word of the text (or its stem) is a word of the HS heading's text
    EnglishSubheading = 13,  // ... of the six-digit subheading's text only
    EverydayStart = 14,      // an everyday goods word begins with the text
    EnglishPart = 15,        // the HS English text holds the text
    CatalogueHolds = 16,     // a catalogue entry's or decision's name holds the text
};

// The statement showing the widened result for a search text (apostrophes already removed
// and blanks trimmed), with `plain` the statement of the plain search. Nullopt when the
// widening adds nothing (the plain statement stands) or the file has no search tables.
std::optional<SearchStatement> WidenedSearchStatement(TariffConnection& db, const QString& cleaned,
                                                      const SearchStatement& plain);

}  // namespace zy
