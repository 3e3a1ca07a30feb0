#pragma once
// Which row of the country list an origin (or an export's destination) text names, however it is
// written: the list's name, a short, regional, Simplified or former name, an English name, an ISO
// or customs code (table countryalias), or a part of one name. Every rule that reads an origin
// reads the country found here, so one text never gets two answers.
//
// Texts are compared folded: Traditional, Simplified and variant characters alike (the search's
// charfold table), full-width letters and digits as ASCII, case ignored, blanks removed. Nothing of
// the text reaches SQL: matching is done in memory, so % _ ' and control characters are ordinary
// characters and a very long text costs no more than a short one.

#include <QString>
#include <QStringList>

namespace zy {

class TariffConnection;

enum class OriginMatch {
    Empty,     // nothing but blanks: the caller's default applies
    Name,      // the text is a country1 name
    Alias,     // the text is an alias of one country
    Fragment,  // the text is part of one country's name (or, when no name holds it, of its aliases only)
    None,      // no country: unknown, a part of several names, or one character
};

struct OriginResolution {
    QString text;     // as given
    QString country;  // country1.namech of the country used; empty for Empty and None
    QString mark;     // that row's country1.high; empty when it holds no value
    OriginMatch match = OriginMatch::None;
    QString aliasKind;  // for Alias: countryalias.kind of the alias (short, hk, iso2, customs ...)
    // For None: the country1 names that hold the text, in list order, when there are at most
    // kFewOriginCandidates of them (for the report line); empty otherwise.
    QStringList candidates;

    bool found() const { return !country.isEmpty(); }
};

inline constexpr int kFewOriginCandidates = 5;

// Raises DbError when country1 cannot be read; a file without countryalias (an older build) is
// read with the names alone.
OriginResolution ResolveOrigin(TariffConnection& db, const QString& text);

// The name the rules read for an origin text: the country's listed name, or the text as given
// when it names none (so an empty or unknown origin keeps its own rules) or the list cannot be read.
QString CountryUsed(TariffConnection& db, const QString& text);

// The texts an origin box completes from: the country1 names in list order, then every alias
// that is not a code (Traditional before Simplified, as the table lists them), each once.
QStringList OriginCompletions(TariffConnection& db);

}  // namespace zy
