// The batch options dialog FrmDailog and the batch commands of the main audit window: the
// run from the picture button and the menu, the progress, the guard while rows are processed,
// viewing the workbooks.

#include "batch/batch_commands_ui.h"
#include "batch/batch_options_ui.h"
#include "batch/batch_templates.h"
#include "program/audit_window_ui.h"
#include "program/program_windows_ui.h"
#include "widgets/picture_button_ui.h"
#include "widgets/report_box_ui.h"
#include "window_test_support.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zy;
using zytest::Items;

namespace {

const QString kEmptyTrade = QStringLiteral("請選擇正確的貿易方式!");

// Runs `answer` on the batch dialog as soon as it is shown (exec() waits meanwhile).
void AnswerDialog(std::function<void(FrmDailog*)> answer)
{
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<FrmDailog*>(w); d && d->isVisible()) {
                answer(d);
                return;
            }
        ADD_FAILURE() << "no batch dialog";
    });
}

void Activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

bool TradeHasFocus(const FrmDailog& d)
{
    QWidget* f = QApplication::focusWidget();
    return f == d.txtTrade || f == d.txtTrade->lineEdit();
}

class BatchDialogTest : public ::testing::Test {
protected:
    zytest::WindowRun run;
};

TEST_F(BatchDialogTest, ControlsCaptionsAndDefaults)
{
    FrmDailog d(run.app);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("成批審核"));
    EXPECT_TRUE(d.options().inputFile.isEmpty());  // the cancel mark until confirmed
    const std::pair<const char*, const char*> groups[] = {{"Frame2", "審批完成後順便查看結果"},
                                                          {"Frame1", "是否模擬計稅"},
                                                          {"Frame3", " 方 向 "},
                                                          {"Frame4", " 地 區 "}};
    for (const auto& [name, caption] : groups)
        EXPECT_EQ(d.findChild<QGroupBox*>(QLatin1String(name))->title(), QString::fromUtf8(caption)) << name;
    const std::tuple<const char*, const char*, bool> options[] = {
        {"optioncK", "是", true},     {"Option4", "否", false}, {"OptionJs", "是", true},
        {"Option2", "否", false},     {"Import", "進口", true}, {"Export", "出口", false},
        {"Tarea", "經濟特區", false}, {"Option1", "其他", true}};
    for (const auto& [name, caption, checked] : options) {
        auto* b = d.findChild<QRadioButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
        EXPECT_EQ(b->isChecked(), checked) << name;
    }
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("輸入文件"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("貿易方式"));
    EXPECT_EQ(d.cmdSeach->text(), QStringLiteral("瀏 覽(&O)"));
    EXPECT_EQ(d.cmdCancel->text(), QStringLiteral("取消(&E)"));
    EXPECT_EQ(d.cmDok->text(), QStringLiteral("確定(&R)"));
    EXPECT_TRUE(d.cmDok->isDefault());
    EXPECT_EQ(d.txtFile->text(),
              QDir::toNativeSeparators(run.app.programFolder + QStringLiteral("input.xls")));
    EXPECT_EQ(Items(d.txtTrade), QStringList({"0110一般貿易", "999", "0200料件放棄"}));  // by ind
    // Before any run: the main window's trade mode.
    EXPECT_EQ(d.txtTrade->currentText(), run.app.records.auditChoices.tradeMode);
    EXPECT_TRUE(d.txtTrade->isEditable());
    EXPECT_DOUBLE_EQ(d.txtTrade->font().pointSizeF(), 11.25);
    // Fixed single border without minimise and maximise, centred on the screen.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(d.pos(), QPoint((1920 - d.width()) / 2, (1080 - d.height()) / 2));
}

TEST_F(BatchDialogTest, EnterWithAnEmptyTradeModeAsksForOneAndStaysOpen)
{
    run.app.records.auditChoices.tradeMode.clear();  // the main window has none either
    FrmDailog d(run.app);
    d.option2->setChecked(true);
    d.exporting->setChecked(true);
    d.tarea->setChecked(true);
    Activate(&d);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].title, QString());  // the default title
    EXPECT_EQ(run.desktop.messages[0].text, kEmptyTrade);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(TradeHasFocus(d));
    // The controls were copied all the same.
    const BatchOptions& o = d.options();
    EXPECT_EQ(o.inputFile, d.txtFile->text());
    EXPECT_TRUE(o.tradeMode.isEmpty());
    EXPECT_FALSE(o.simulateTax);
    EXPECT_TRUE(o.viewResult);
    EXPECT_FALSE(o.importing);
    EXPECT_TRUE(o.specialZone);

    // After the refusal the close box starts the run with what was copied.
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.options().inputFile, d.txtFile->text());
}

// The next dialog starts from the last confirmed file and trade mode, not the main window's.
TEST_F(BatchDialogTest, RemembersTheLastInputFileAndTradeMode)
{
    const QString file = QDir::toNativeSeparators(QStringLiteral("/data/貨品/2026年第一批報關清單.xlsx"));
    {
        FrmDailog d(run.app);
        d.txtFile->setText(file);
        d.txtTrade->setEditText(QStringLiteral("0200料件放棄"));
        d.confirm();
    }
    {
        FrmDailog d(run.app);
        d.cancel();  // a cancelled dialog keeps what was remembered
    }
    run.app.records.auditChoices.tradeMode = QStringLiteral("0110一般貿易");
    FrmDailog again(run.app);
    EXPECT_EQ(again.txtFile->text(), file);
    EXPECT_EQ(again.txtTrade->currentText(), QStringLiteral("0200料件放棄"));
}

TEST_F(BatchDialogTest, ATypedTradeModeIsTakenAsTyped)
{
    FrmDailog d(run.app);
    Activate(&d);
    d.txtTrade->setFocus();
    d.txtTrade->lineEdit()->selectAll();  // typing replaces the trade mode the dialog starts from
    QTest::keyClicks(d.txtTrade->lineEdit(), QStringLiteral("1234"));
    d.txtTrade->lineEdit()->insert(QStringLiteral("自定方式"));  // typed through an input method
    QTest::keyClick(d.txtTrade->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(run.desktop.messages.isEmpty());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.options().tradeMode, QStringLiteral("1234自定方式"));
    EXPECT_EQ(d.txtTrade->count(), 3);  // the list stays as read
}

TEST_F(BatchDialogTest, EscCancelAndTheCloseBoxCancel)
{
    struct Case {
        const char* name;
        std::function<void(FrmDailog&)> leave;
    };
    const Case cases[] = {
        {"Esc", [](FrmDailog&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"Esc in the trade list",
         [](FrmDailog& d) { QTest::keyClick(d.txtTrade->lineEdit(), Qt::Key_Escape); }},
        {"cancel button", [](FrmDailog& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); }},
        {"close box", [](FrmDailog& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        FrmDailog d(run.app);
        d.txtTrade->setEditText(QStringLiteral("0110一般貿易"));
        Activate(&d);
        c.leave(d);
        EXPECT_FALSE(d.isVisible()) << c.name;
        EXPECT_EQ(d.result(), QDialog::Rejected) << c.name;
        EXPECT_TRUE(d.options().inputFile.isEmpty()) << c.name;
    }
    // After a refused confirmation only Esc and the cancel button empty the file again.
    FrmDailog d(run.app);
    d.confirm();
    EXPECT_FALSE(d.options().inputFile.isEmpty());
    d.cancel();
    EXPECT_TRUE(d.options().inputFile.isEmpty());
}

TEST_F(BatchDialogTest, BrowseReplacesTheFileUnlessCancelled)
{
    FrmDailog d(run.app);
    const QString before = d.txtFile->text();
    run.desktop.fileAnswers = {QString()};
    QTest::mouseClick(d.cmdSeach, Qt::LeftButton);
    EXPECT_EQ(d.txtFile->text(), before);
    run.desktop.fileAnswers = {QStringLiteral("/data/貨品/list.xlsx")};
    QTest::mouseClick(d.cmdSeach, Qt::LeftButton);
    EXPECT_EQ(d.txtFile->text(), QDir::toNativeSeparators(QStringLiteral("/data/貨品/list.xlsx")));
    EXPECT_TRUE(run.desktop.fileAnswers.isEmpty());
}

class BatchWindowTest : public ::testing::Test {
protected:
    BatchWindowTest()
    {
        QString error;
        EXPECT_TRUE(WriteBatchTemplates(run.dir.path(), &error)) << error.toStdString();
        window = std::make_unique<FrmMainhs>(run.app);
        wiring = std::make_unique<ProgramWindows>(run.app, window.get(), nullptr);
        run.app.mainWindows = wiring.get();
        window->load();
        window->applyDisplaySettings();
        window->show();
        commands().engine().toolPath = QStringLiteral(ZYTOOL_PATH);
    }

    BatchCommands& commands() { return window->batchCommands(); }
    QString input() const { return run.dir.file(QStringLiteral("in.xls")); }

    void writeInput(int rows)
    {
        Worksheet sheet{QStringLiteral("input"), BatchInputColumns(), {}};
        const char* codes[] = {"8471301000", "0101210010", "22042100", "8471309000"};
        for (int i = 0; i < rows; ++i)
            sheet.rows.push_back({WorkbookCell::fromNumber(i + 1),
                                  WorkbookCell::fromText(QLatin1String(codes[i % 4])),
                                  {},
                                  WorkbookCell::fromText(QStringLiteral("新")),
                                  WorkbookCell::fromNumber(2),
                                  WorkbookCell::fromNumber(100)});
        QString error;
        ASSERT_TRUE(WriteWorkbook(input(), {sheet}, &error)) << error.toStdString();
    }

    // Confirms the dialog with the input file and a trade mode.
    void confirmWith(const QString& file)
    {
        AnswerDialog([file](FrmDailog* d) {
            d->txtFile->setText(file);
            d->txtTrade->setCurrentIndex(0);
            d->option4->setChecked(true);
            QTest::mouseClick(d->cmDok, Qt::LeftButton);
        });
    }

    zytest::WindowRun run;
    std::unique_ptr<FrmMainhs> window;
    std::unique_ptr<ProgramWindows> wiring;
};

TEST_F(BatchWindowTest, PictureButtonRunsAndTheReportBoxShowsTheNotice)
{
    writeInput(3);
    confirmWith(input());
    QTest::mouseClick(window->findChild<PictureButton*>(QStringLiteral("CmdCp")), Qt::LeftButton);
    ASSERT_TRUE(run.desktop.messages.isEmpty()) << run.desktop.messages.first().text.toStdString();
    const QString report = ReportText(window->txtView());
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("您好！\r\n您此次操作是成批審核！您要以：0110一般貿易 貿易方式 進口 ！")));
    EXPECT_TRUE(report.contains(QStringLiteral("\r\n成批審核完成！結果存放在") +
                                QDir::toNativeSeparators(run.app.programFolder) +
                                QStringLiteral("output.xls文件中\r\n共 ")));
    EXPECT_EQ(window->txtView()->palette().color(QPalette::Text),
              ColorFromValue(window->batchCommands().engine().lastReport().reportColor));
    EXPECT_EQ(run.desktop.lastStatus(), QStringLiteral("Ready..."));
    QString error;
    const std::optional<Worksheet> out =
        ReadWorksheet(run.app.programFolder + QStringLiteral("output.xls"), QStringLiteral("output"), &error);
    ASSERT_TRUE(out) << error.toStdString();
    EXPECT_EQ(out->rows.size(), 3u);
    EXPECT_EQ(window->findChild<QProgressBar*>(), nullptr);  // gone with the run
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("CmdCp"))->isEnabled());
}

TEST_F(BatchWindowTest, WhileRowsAreProcessedProgressShowsAndASecondRunAndClosingAreRefused)
{
    writeInput(6);
    commands().engine().eventsEveryMs = 0;
    BatchRunHooks& hooks = commands().engine().hooks;
    const auto progress = hooks.progress;
    int checked = 0;
    hooks.progress = [&](int done, int total) {
        progress(done, total);
        if (done != 2) return;
        ++checked;
        auto* bar = window->findChild<QProgressBar*>(QStringLiteral("batchProgress"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->text(), QStringLiteral("2 / 6"));
        EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("CmdCp"))->isEnabled());
        EXPECT_FALSE(window->popupMenu()->findChild<QAction*>(QStringLiteral("cpsh"))->isEnabled());
        commands().run();               // a second run
        EXPECT_FALSE(window->close());  // the close box, or "退出"
        EXPECT_TRUE(window->isVisible());
    };
    confirmWith(input());
    window->popupMenu()->findChild<QAction*>(QStringLiteral("cpsh"))->trigger();
    EXPECT_EQ(checked, 1);
    ASSERT_EQ(run.desktop.messages.size(), 2);
    for (const RecordedMessage& m : run.desktop.messages) {
        EXPECT_EQ(m.title, kAppTitle);
        EXPECT_EQ(m.text, kBatchBusy);
    }
    EXPECT_TRUE(ReportText(window->txtView()).contains(QStringLiteral("output.xls文件中\r\n共 ")));
    EXPECT_TRUE(window->popupMenu()->findChild<QAction*>(QStringLiteral("cpsh"))->isEnabled());
    EXPECT_FALSE(commands().running());
}

TEST_F(BatchWindowTest, CancelOrAnEmptiedFileBoxShowsUserCancelled)
{
    for (bool byEsc : {true, false}) {
        window->statusPanel(1)->clear();
        ShowReport(window->txtView(), QStringLiteral("kept"), 0);
        AnswerDialog([byEsc](FrmDailog* d) {
            if (byEsc) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            d->txtFile->clear();
            d->txtTrade->setCurrentIndex(0);
            QTest::mouseClick(d->cmDok, Qt::LeftButton);
        });
        commands().run();
        EXPECT_EQ(window->statusPanel(1)->text(), QStringLiteral("用戶取消成批審核!")) << byEsc;
        EXPECT_EQ(ReportText(window->txtView()), QStringLiteral("kept"));
        EXPECT_EQ(run.desktop.lastStatus(), QStringLiteral("Ready..."));
    }
}

TEST_F(BatchWindowTest, ViewingTheInputAndOutputWorkbooks)
{
    QAction* viewInput = window->popupMenu()->findChild<QAction*>(QStringLiteral("opinput"));
    QAction* viewOutput = window->popupMenu()->findChild<QAction*>(QStringLiteral("opoutput"));
    const QString in = run.app.programFolder + QStringLiteral("input.xls");
    const QString out = run.app.programFolder + QStringLiteral("output.xls");
    viewInput->trigger();
    EXPECT_EQ(run.desktop.openedSpreadsheets, QStringList{in});
    viewOutput->trigger();  // no run yet
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].text,
              QStringLiteral("找不到檔案 '%1'。").arg(QDir::toNativeSeparators(out)));

    QFile::copy(run.app.programFolder + QStringLiteral("output.dat"), out);
    run.desktop.openSucceeds = false;
    viewOutput->trigger();
    EXPECT_EQ(run.desktop.openedSpreadsheets, (QStringList{in, out}));
    ASSERT_EQ(run.desktop.messages.size(), 2);
    EXPECT_EQ(run.desktop.messages[1].title, kAppTitle);
    EXPECT_TRUE(run.desktop.messages[1].text.endsWith(
        QStringLiteral("\r\n請檢查是否正確安裝試算表程式（例如 LibreOffice Calc 或 Microsoft Excel）")));
}

TEST_F(BatchWindowTest, TheStatusSaysWhatIsGoingOn)
{
    const QString running = QStringLiteral("正在成批審核，請稍候... ");
    // A single audit typed while rows are processed ends with "Ready..."; the run's text is
    // back before the next row.
    writeInput(6);
    commands().engine().eventsEveryMs = 0;
    BatchRunHooks& hooks = commands().engine().hooks;
    const auto progress = hooks.progress;
    QStringList seen;
    hooks.progress = [&](int done, int total) {
        progress(done, total);
        if (done == 2) {
            const int before = run.audits();
            window->txtInput()->setText(QStringLiteral("8471301000"));
            EXPECT_EQ(run.audits(), before + 1);
            seen << run.desktop.lastStatus();
        } else if (done == 3) {
            seen << run.desktop.lastStatus();
        }
    };
    confirmWith(input());
    commands().run();
    ASSERT_TRUE(run.desktop.messages.isEmpty()) << run.desktop.messages.first().text.toStdString();
    EXPECT_EQ(seen, QStringList({QStringLiteral("Ready..."), running}));
    EXPECT_EQ(run.desktop.lastStatus(), QStringLiteral("Ready..."));
    hooks.progress = progress;

    // A cancelled run, then one that stops on an error: panel 2 no longer says cancelled.
    AnswerDialog([](FrmDailog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    commands().run();
    ASSERT_EQ(window->statusPanel(1)->text(), QStringLiteral("用戶取消成批審核!"));
    confirmWith(run.dir.file(QStringLiteral("missing.xls")));
    commands().run();
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(window->statusPanel(1)->text(), QStringLiteral("成批審核因錯誤停止!"));
    EXPECT_EQ(run.desktop.lastStatus(), QStringLiteral("Ready..."));  // no longer busy beside it
    // The next run that goes well leaves nothing of it.
    confirmWith(input());
    commands().run();
    EXPECT_EQ(window->statusPanel(1)->text(), QString());
    EXPECT_EQ(run.desktop.lastStatus(), QStringLiteral("Ready..."));
}

TEST_F(BatchWindowTest, NoApplicationForTheWorkbookIsToldNamingTheFile)
{
    // "查看輸入文件", and "順便查看結果" after a run, when the desktop opens no workbook.
    run.desktop.openSucceeds = false;
    const QString in = run.app.programFolder + QStringLiteral("input.xls");
    const QString out = run.app.programFolder + QStringLiteral("output.xls");
    const QString hint =
        QStringLiteral("\r\n請檢查是否正確安裝試算表程式（例如 LibreOffice Calc 或 Microsoft Excel）");
    window->popupMenu()->findChild<QAction*>(QStringLiteral("opinput"))->trigger();
    writeInput(2);
    AnswerDialog([this](FrmDailog* d) {
        d->txtFile->setText(input());
        d->txtTrade->setCurrentIndex(0);
        d->optioncK->setChecked(true);
        QTest::mouseClick(d->cmDok, Qt::LeftButton);
    });
    commands().run();
    EXPECT_EQ(run.desktop.openedSpreadsheets, (QStringList{in, out}));
    ASSERT_EQ(run.desktop.messages.size(), 2);
    const QString files[] = {in, out};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run.desktop.messages[i].title, kAppTitle);
        EXPECT_EQ(run.desktop.messages[i].text,
                  QStringLiteral("無法開啟 '%1'。").arg(QDir::toNativeSeparators(files[i])) + hint);
    }
    // The run itself has completed.
    EXPECT_TRUE(ReportText(window->txtView()).contains(QStringLiteral("output.xls文件中\r\n共 ")));
}

TEST_F(BatchWindowTest, ABadInputLeavesTheReportAndEndsTheRunningText)
{
    ShowReport(window->txtView(), QStringLiteral("kept"), 0);
    confirmWith(run.dir.file(QStringLiteral("missing.xls")));
    commands().run();
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].title, kAppTitle);
    EXPECT_EQ(run.desktop.messages[0].text,
              QStringLiteral("找不到檔案 '%1'。")
                  .arg(QDir::toNativeSeparators(run.dir.file(QStringLiteral("missing.xls")))));
    EXPECT_EQ(ReportText(window->txtView()), QStringLiteral("kept"));
    EXPECT_EQ(run.desktop.lastStatus(), QStringLiteral("Ready..."));  // the run is over
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("CmdCp"))->isEnabled());
}

}  // namespace
