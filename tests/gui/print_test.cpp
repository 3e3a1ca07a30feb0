#include "core/app_context.h"
#include "core/recording_desktop.h"
#include "output/frm_print_ui.h"
#include "output/report_output.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zy;
using zytest::TempFolder;

namespace {

struct PrintFixture {
    RecordingDesktop desktop;
    AppContext app;
    PrintFixture() { app.desktop = &desktop; }
};

// Runs `answer` on the print dialog as soon as it is shown.
void AnswerDialog(std::function<void(FrmPrint*)> answer)
{
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<FrmPrint*>(w); d && d->isVisible()) {
                answer(d);
                return;
            }
    });
}

QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(PrintDialog, ControlsAndTheInvertedScrollBar)
{
    PrintFixture f;
    f.app.records.printChoice.copies = 7;
    f.app.records.printChoice.useWord = true;
    FrmPrint d(f.app);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("列印"));
    EXPECT_EQ(d.copies()->text(), QStringLiteral("1"));
    EXPECT_EQ(f.app.records.printChoice.copies, 0);     // reset when the dialog loads
    EXPECT_TRUE(d.word()->isChecked());                  // the last confirmed choice stays
    EXPECT_EQ(d.printers()->itemText(d.printers()->count() - 1), kPdfPrinter);
    EXPECT_EQ(d.scroll()->minimum(), 1);
    EXPECT_EQ(d.scroll()->maximum(), 99);
    EXPECT_EQ(d.scroll()->value(), 99);
    d.scroll()->triggerAction(QAbstractSlider::SliderSingleStepSub);  // the upper arrow
    EXPECT_EQ(d.copies()->text(), QStringLiteral("2"));
    d.scroll()->setValue(1);
    EXPECT_EQ(d.copies()->text(), QStringLiteral("99"));
    d.copies()->setText(QStringLiteral("abc"));
    d.word()->setChecked(false);
    d.ok();
    EXPECT_EQ(f.app.records.printChoice.copies, 0);  // not a number: no crash, nothing set
    EXPECT_FALSE(f.app.records.printChoice.useWord);
}

TEST(PrintReport, ToPdfWithTitleRuleAndIndentedLinesOverTwoPages)
{
    PrintFixture f;
    TempFolder dir;
    f.app.currentPrinter = kPdfPrinter;
    const QString pdf = dir.file(QStringLiteral("report.pdf"));
    f.desktop.fileAnswers << pdf;
    QString report;
    for (int i = 1; i <= 90; ++i)
        report += QStringLiteral("第%1行 監管代碼：AB\r\n").arg(i);
    report += QStringLiteral("最後一行");
    AnswerDialog([](FrmPrint* d) { d->ok(); });
    PrintReport(f.app, report);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";
    EXPECT_LT(text.indexOf(QStringLiteral("稅則通查助理工具")), text.indexOf(QStringLiteral("第1行")));
    EXPECT_TRUE(text.contains(QChar(0x0C)));  // a page break: the report needs two pages
    const QStringList lines = text.split(QLatin1Char('\n'));
    int found = 0;
    for (const QString& l : lines)
        if (l.contains(QStringLiteral("監管代碼")) || l.contains(QStringLiteral("最後一行"))) {
            ++found;
            EXPECT_TRUE(l.startsWith(QStringLiteral("    "))) << l.toStdString();  // indented, not at the edge
        }
    EXPECT_EQ(found, 91);
    EXPECT_EQ(f.app.currentPrinter, kPdfPrinter);  // kept for the run
}

TEST(PrintReport, WordAndTextFileTogetherWriteTheFileAndPrintNothing)
{
    PrintFixture f;
    TempFolder dir;
    f.app.currentPrinter = kPdfPrinter;
    f.desktop.fileAnswers << dir.file(QStringLiteral("titled.txt"));
    AnswerDialog([](FrmPrint* d) {
        d->word()->setChecked(true);
        d->textFile()->setChecked(true);
        d->ok();
    });
    PrintReport(f.app, QStringLiteral("報告"));
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("titled.txt.txt"))),
              "稅則通查助理工具\r\n報告\r\n" + OutputTimeLine(f.desktop.clock).toUtf8() + "\r\n");
    ASSERT_EQ(f.desktop.openedDocuments.size(), 1);
    EXPECT_TRUE(f.desktop.fileAnswers.isEmpty());  // no second dialog: no PDF asked for
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    QFile::remove(f.desktop.openedDocuments[0]);
}

TEST(PrintReport, CancelAndBlankReportDoNothing)
{
    PrintFixture f;
    TempFolder dir;
    f.app.currentPrinter = kPdfPrinter;
    f.desktop.fileAnswers << dir.file(QStringLiteral("x.pdf"));
    AnswerDialog([](FrmPrint* d) { d->cancel(); });
    PrintReport(f.app, QStringLiteral("報告"));
    AnswerDialog([](FrmPrint* d) { d->ok(); });
    PrintReport(f.app, QStringLiteral("   "));
    EXPECT_EQ(f.desktop.fileAnswers.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("x.pdf"))));
}

TEST(ReportGestures, OnlyWithTextThatIsNotBlank)
{
    PrintFixture f;
    WordReportGesture(f.app, QStringLiteral("  "));
    EXPECT_TRUE(f.desktop.openedDocuments.isEmpty());
    WordReportGesture(f.app, QStringLiteral("報告"));
    ASSERT_EQ(f.desktop.openedDocuments.size(), 1);  // the bare text, no title
    EXPECT_FALSE(zytest::ReadBytes(f.desktop.openedDocuments[0]).contains("\\u31237?"));  // 稅 of the title
    QFile::remove(f.desktop.openedDocuments[0]);
}

}  // namespace
