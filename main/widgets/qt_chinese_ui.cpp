#include "widgets/qt_chinese_ui.h"

#include "core/date_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zy {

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
