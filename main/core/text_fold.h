#pragma once
// The folded form of a text for the name search: Traditional and variant characters to the
// one Simplified form both scripts share, full-width ASCII to ASCII, letters to lower case.
// Names and the typed text are compared on this form only; it is never shown.

#include <QHash>
#include <QString>

namespace zy {

class TextFold {
public:
    void add(char32_t from, char32_t to) { map_.insert(from, to); }
    qsizetype size() const { return map_.size(); }
    QString fold(const QString& text) const;

private:
    QHash<char32_t, char32_t> map_;
};

class TariffConnection;

// The fold table of an open tariff file (table charfold); raises DbError when the file has none.
TextFold ReadTextFold(TariffConnection& db);

}  // namespace zy
