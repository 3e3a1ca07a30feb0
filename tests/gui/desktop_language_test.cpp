// The desktop as the user meets it: Qt's own texts in Traditional Chinese, and a file the
// desktop has no application for.

#include "core/date_text.h"
#include "support/test_support.h"
#include "widgets/qt_chinese_ui.h"
#include "widgets/qt_desktop_ui.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTranslator>

using namespace zy;

namespace {

TEST(QtTexts, ButtonsAndDatesInTraditionalChinese)
{
    const QLocale before;
    ASSERT_TRUE(UseTraditionalChinese(*qApp))
        << "Qt's translations (qt6-translations-l10n) are not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open |
                             QDialogButtonBox::Save);
    const std::pair<QDialogButtonBox::StandardButton, const char*> texts[] = {
        {QDialogButtonBox::Ok, "確定"}, {QDialogButtonBox::Cancel, "取消"}};
    for (const auto& [button, text] : texts)
        EXPECT_EQ(buttons.button(button)->text().remove(QLatin1Char('&')).toStdString(), text);
    for (auto button : {QDialogButtonBox::Open, QDialogButtonBox::Save}) {
        const QString text = buttons.button(button)->text();
        EXPECT_FALSE(text.contains(QLatin1String("Open")) || text.contains(QLatin1String("Save")))
            << text.toStdString();
    }
    // Dates in Qt's dialogs and the program's own.
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 16), QLocale::ShortFormat), QStringLiteral("2026/12/16"));
    EXPECT_EQ(ShortDateText(QDate(2026, 12, 16)), QStringLiteral("2026/12/16"));
    EXPECT_EQ(ShortDateText(QDate(2004, 6, 1)), QStringLiteral("2004/6/1"));

    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(before);
}

TEST(QtTexts, DatesOfTheDesktopsDialogsInTraditionalChinese)
{
    struct Case {
        const char* all;  // nullptr: unset
        const char* lang;
        const char* time;
        const char* allAfter;
        const char* langAfter;
    };
    const Case cases[] = {
        {nullptr, "en_GB.UTF-8", nullptr, nullptr, "en_GB.UTF-8"},
        {nullptr, "en_US.UTF-8", "en_US.UTF-8", nullptr, "en_US.UTF-8"},
        {"C.UTF-8", "en_GB.UTF-8", nullptr, nullptr, "C.UTF-8"},  // LC_ALL would hide the dates
        {"zh_TW.UTF-8", nullptr, nullptr, "zh_TW.UTF-8", nullptr},
    };
    auto env = [](const char* name) -> std::optional<QByteArray> {
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qgetenv(name);
    };
    auto want = [](const char* v) -> std::optional<QByteArray> {
        return v ? std::optional(QByteArray(v)) : std::nullopt;
    };
    locale_t probe = newlocale(LC_TIME_MASK, "zh_TW.UTF-8", locale_t(nullptr));
    const bool available = probe != locale_t(nullptr);
    if (probe) freelocale(probe);
    for (const Case& c : cases) {
        zytest::ScopedEnv all("LC_ALL", want(c.all));
        zytest::ScopedEnv lang("LANG", want(c.lang));
        zytest::ScopedEnv time("LC_TIME", want(c.time));
        UseTraditionalChineseDates();
        if (!available) {
            // Without the locale the environment stays as it was: a locale the C library lacks
            // would leave the whole program in the C locale.
            EXPECT_EQ(env("LC_TIME"), want(c.time)) << c.lang;
            EXPECT_EQ(env("LC_ALL"), want(c.all)) << c.lang;
            EXPECT_EQ(env("LANG"), want(c.lang)) << c.lang;
            continue;
        }
        EXPECT_EQ(env("LC_TIME"), want("zh_TW.UTF-8")) << c.lang;
        EXPECT_EQ(env("LC_ALL"), want(c.allAfter)) << c.lang;
        EXPECT_EQ(env("LANG"), want(c.langAfter)) << c.lang;
    }
}

TEST(QtDesktopOpening, AMissingDocumentDoesNotOpen)
{
    zytest::TempFolder dir;
    QtDesktop desktop;
    EXPECT_FALSE(desktop.openDocument(dir.file(QStringLiteral("zy.html"))));
    EXPECT_FALSE(desktop.openDocument(dir.path()));  // a folder is no document
}

TEST(QtDesktopOpening, AFileTypeWithoutApplicationIsToldApart)
{
    // xdg-mime answers as xdg-open would find the application: an empty answer is none.
    zytest::TempFolder bin;
    const QString path = qEnvironmentVariable("PATH");
    const QString workbook = bin.file(QStringLiteral("input.xls"));
    QFile(workbook).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        const char* answer;  // nullptr: no xdg-mime at all
        bool has;
    };
    const Case cases[] = {
        {"no application", "", false},
        {"LibreOffice Calc", "libreoffice-calc.desktop", true},
        {"nobody to ask", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tool = bin.file(QStringLiteral("xdg-mime"));
        QFile::remove(tool);
        if (c.answer) {
            QFile f(tool);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The query names the workbook's type.
            f.write(QByteArray("#!/bin/sh\n[ \"$1 $2 $3\" = \"query default application/vnd.ms-excel\" ] || "
                               "exit 2\necho '") +
                    c.answer + "'\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", (bin.path() + QStringLiteral(":/nonexistent")).toLocal8Bit());
        const bool has = DesktopHasApplicationFor(workbook);
        qputenv("PATH", path.toLocal8Bit());
        EXPECT_EQ(has, c.has);
        if (!c.has) {
            QtDesktop desktop;
            qputenv("PATH", (bin.path() + QStringLiteral(":/nonexistent")).toLocal8Bit());
            EXPECT_FALSE(desktop.openInSpreadsheet(workbook));
            qputenv("PATH", path.toLocal8Bit());
        }
    }
}

}  // namespace
