#include "core/date_text.h"

namespace zy {

QLocale ProgramLocale()
{
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
}

QString ShortDateText(const QDate& date)
{
    return ProgramLocale().toString(date, QLocale::ShortFormat);
}

QString DateTimeText(const QDateTime& when)
{
    return ShortDateText(when.date()) + QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace zy
