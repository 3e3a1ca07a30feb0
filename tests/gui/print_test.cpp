#include "core/app_context.h"
#include "core/recording_desktop.h"
#include "output/print_dialog_ui.h"
#include "output/report_output.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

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

struct PdfWord {
    int page;
    double x, y;  // points from the page's top left corner
    double right;
    QString text;
};

// The words of a PDF with their places (pdftotext -bbox), CJK compatibility forms folded.
QList<PdfWord> PdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<PdfWord> words;
    int page = 0;
    static const QRegularExpression re(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).normalized(QString::NormalizationForm_KC)});
    }
    return words;
}

TEST(PrintDialog, ControlsAndTheInvertedScrollBar)
{
    PrintFixture f;
    f.app.records.printChoice.copies = 7;
    f.app.records.printChoice.useWord = true;
    FrmPrint d(f.app);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("列印"));
    EXPECT_EQ(d.copies()->text(), QStringLiteral("1"));
    EXPECT_EQ(f.app.records.printChoice.copies, 0);  // reset when the dialog loads
    EXPECT_TRUE(d.word()->isChecked());              // the last confirmed choice stays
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
    for (int i = 1; i <= 90; ++i) report += QStringLiteral("第%1行 監管代碼：AB\r\n").arg(i);
    report += QStringLiteral("最後一行");
    AnswerDialog([](FrmPrint* d) { d->ok(); });
    PrintReport(f.app, report);
    ASSERT_TRUE(QFile::exists(pdf));
    const QList<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.isEmpty()) << "pdftotext gave nothing";
    // The title at (4300, 600) twips = (215, 30) points, above the report.
    const PdfWord& title = words.first();
    EXPECT_EQ(title.text, QStringLiteral("稅則通查助理工具"));
    EXPECT_NEAR(title.x, 215, 2);
    EXPECT_EQ(title.page, 1);
    // Every report line starts with its first word 8 blanks in from the left edge; the first
    // line at 1600 twips (80 points); the report runs onto a second page.
    int lines = 0, lastPage = 0;
    for (const PdfWord& w : words) {
        if (!w.text.startsWith(QChar(0x7B2C)) && w.text != QStringLiteral("最後一行"))  // 第
            continue;
        ++lines;
        lastPage = w.page;
        EXPECT_GT(w.x, 8) << w.text.toStdString();
        EXPECT_LT(w.x, 40) << w.text.toStdString();
        if (lines == 1) {
            EXPECT_EQ(w.text, QStringLiteral("第1行"));
            EXPECT_NEAR(w.y, 80, 4);
        }
    }
    EXPECT_EQ(lines, 91);
    EXPECT_EQ(lastPage, 2);
    EXPECT_EQ(f.app.currentPrinter, kPdfPrinter);  // kept for the run
}

TEST(PrintReport, LongLinesGoOnInTheNextLineInsteadOfBeingCut)
{
    PrintFixture f;
    TempFolder dir;
    f.app.currentPrinter = kPdfPrinter;
    const QString pdf = dir.file(QStringLiteral("long.pdf"));
    f.desktop.fileAnswers << pdf;
    QString line;
    for (int i = 0; i < 12; ++i) line += QStringLiteral("進口辦理入境檢驗檢疫時需出示證書%1、").arg(i);
    AnswerDialog([](FrmPrint* d) { d->ok(); });
    PrintReport(f.app, line);
    QString all;
    double maxRight = 0;
    for (const PdfWord& w : PdfWords(pdf)) {
        all += w.text;
        maxRight = std::max(maxRight, w.right);
    }
    for (int i = 0; i < 12; ++i)  // every part of the line is on the paper
        EXPECT_TRUE(all.contains(QStringLiteral("證書%1、").arg(i))) << i;
    EXPECT_LT(maxRight, 11200 / 20.0);  // 11200 twips = 560 points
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

TEST(PrintDialog, EscAndEnterDoNothingByThemselves)
{
    PrintFixture f;
    TempFolder dir;
    f.app.currentPrinter = kPdfPrinter;
    f.desktop.fileAnswers << dir.file(QStringLiteral("x.pdf"));
    QStringList stillOpen;
    AnswerDialog([&stillOpen](FrmPrint* d) {
        struct Key {
            Qt::Key key;
            QWidget* target;
            const char* name;
        };
        const Key keys[] = {
            {Qt::Key_Escape, d, "Esc on the dialog"},
            {Qt::Key_Escape, d->copies(), "Esc in the copies box"},
            {Qt::Key_Return, d, "Enter on the dialog"},
            {Qt::Key_Return, d->copies(), "Enter in the copies box"},
            {Qt::Key_Enter, d->copies(), "keypad Enter in the copies box"},
        };
        for (const Key& k : keys) {
            QTest::keyClick(k.target, k.key);
            if (d->isVisible()) stillOpen << QString::fromLatin1(k.name);
        }
        if (d->isVisible()) d->cancel();
    });
    PrintReport(f.app, QStringLiteral("報告"));
    EXPECT_EQ(stillOpen.size(), 5) << stillOpen.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(f.desktop.fileAnswers.size(), 1);  // no PDF file asked for: nothing printed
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
