#include "widgets/qt_chinese_ui.h"

#include <locale.h>

#include "core/date_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zy {

void UseTraditionalChineseDates()
{
    const QByteArray chinese = "zh_TW.UTF-8";
    // A locale the system lacks would make the C library refuse the whole environment, and the
    // program would run in the plain C locale (window titles and file names included).
    if (locale_t probe = newlocale(LC_TIME_MASK, chinese.constData(), locale_t(nullptr))) {
        freelocale(probe);
    } else {
        return;
    }
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty() && all != chinese) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", chinese);
}

bool UseTraditionalChinese(QCoreApplication& app)
{
    QLocale::setDefault(ProgramLocale());
    // Owned by the application, so that it lives as long as the texts it gives.
    auto* translator = new QTranslator(&app);
    if (!translator->load(ProgramLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace zy
