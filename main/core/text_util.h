#pragma once
// Small text helpers shared by the engines.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zy {

// The general number format: the shortest decimal form with up to 15 significant digits,
// no grouping, no padding; scientific only for very large or very small magnitudes.
QString FormatNumber(double value);

// Removes every occurrence of each character of `chars`.
QString RemoveChars(QString text, const QString& chars);

// Leading and trailing ASCII blanks removed (other white space, a full-width blank among
// it, stays).
QString TrimBlanks(const QString& text);

// A field text as a number, the way a user types it (decimal point, optional sign and
// exponent, surrounding blanks ignored); nullopt when it is no finite number.
std::optional<double> FieldNumber(const QString& text);

// Commodity codes lose full stops, blanks and apostrophes before a lookup.
inline QString CleanCode(const QString& code)
{
    return RemoveChars(code, QStringLiteral(".' "));
}

// UTF-8 as it stands: a leading U+FEFF is part of the text, where QString::fromUtf8 would
// take it for a byte order mark and drop it.
QString Utf8Text(QByteArrayView bytes);

// Round half to even at `places` decimals, decided on the exact binary value.
double RoundHalfEven(double value, int places);

// Text files we read: UTF-8 (a byte-order mark is dropped); a legacy file that is not valid
// UTF-8 is read as Big5, the code page the old Traditional Chinese desktops wrote.
QString DecodeLegacyText(const QByteArray& bytes);

}  // namespace zy
