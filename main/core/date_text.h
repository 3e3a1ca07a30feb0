#pragma once
// Dates and times as the program shows them: in the Traditional Chinese form ("2026/12/16"),
// whatever language the desktop itself runs in.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zy {

// The locale of the program's texts: Chinese in traditional characters, as used in Taiwan.
QLocale ProgramLocale();
// The short date: "2026/12/16", "2004/6/1".
QString ShortDateText(const QDate& date);
// The short date and the time of day: "2026/12/16 15:04:05".
QString DateTimeText(const QDateTime& when);

}  // namespace zy
