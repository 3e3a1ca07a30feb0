#include "widgets/qt_chinese_ui.h"

#include "core/date_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zy {

void UseTraditionalChineseDates()
{
    const QByteArray chinese = "zh_TW.UTF-8";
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
