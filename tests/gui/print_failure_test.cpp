// Every file the print dialog writes reports a failure, naming the file: the titled text file
// and the PDF of the PDF printer.

#include "core/app_context.h"
#include "core/recording_desktop.h"
#include "output/print_dialog_ui.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zy;
using zytest::TempFolder;

TEST(PrintFailure, EveryFileThatCannotBeWrittenIsReported)
{
    struct Case {
        const char* what;
        bool textFile;
        const char* answer;  // the file name given, in the folder
        const char* target;  // the file that cannot be written
    };
    const Case cases[] = {
        {"text file in a folder that is not there", true, "missing/report", "missing/report.txt"},
        {"PDF in a folder that is not there", false, "missing/report.pdf", "missing/report.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        RecordingDesktop desktop;
        AppContext app;
        app.desktop = &desktop;
        app.currentPrinter = kPdfPrinter;
        desktop.fileAnswers << dir.file(QString::fromUtf8(c.answer));
        const bool textFile = c.textFile;
        QTimer::singleShot(0, [textFile] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<FrmPrint*>(w); d && d->isVisible()) {
                    d->textFile()->setChecked(textFile);
                    d->ok();
                    return;
                }
        });
        PrintReport(app, QStringLiteral("報告"));
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages[0].text.startsWith(
            QStringLiteral("無法寫入檔案 '%1'：")
                .arg(QDir::toNativeSeparators(dir.file(QString::fromUtf8(c.target))))))
            << desktop.messages[0].text.toStdString();
        EXPECT_EQ(desktop.messages[0].title, kAppTitle);
    }
}
