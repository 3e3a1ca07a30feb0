// The audit result window: loading order, the shared choices, the appended rates, its keys.

#include "audit/audit_result_ui.h"
#include "gui/recording_main_windows.h"
#include "program/audit_window_ui.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace zy;
using zytest::Items;

namespace {

const QString kRates = QStringLiteral("\r\n最惠國稅率：0  普通稅率：70");

class ResultWindowTest : public ::testing::Test {
protected:
    Frmresult& open()
    {
        window = std::make_unique<Frmresult>(run.app, codeToAudit, appendedRates);
        window->load();
        window->show();
        return *window;
    }

    QString shown() const { return ReportText(window->txtResult()); }

    QString engineReport(const QString& code, const QString& trade, bool isNew, bool importing, bool zone,
                         const QString& origin)
    {
        return run.engineReport(code, trade, isNew, importing, zone, origin);
    }

    zytest::WindowRun run;
    std::unique_ptr<Frmresult> window;
    // What the opening window hands over.
    QString codeToAudit = QStringLiteral("8471301000");
    QString appendedRates = kRates;
};

TEST_F(ResultWindowTest, LoadsInItsOrderAndAuditsWithTheSharedChoices)
{
    AuditChoices& c = run.app.records.auditChoices;
    c.importing = false;
    c.specialZone = false;
    c.tradeMode = QStringLiteral("0200料件放棄");
    c.origin = QStringLiteral("日本");
    codeToAudit = QStringLiteral("123");  // the audit's message shows the state at step 5

    window = std::make_unique<Frmresult>(run.app, codeToAudit, appendedRates);
    bool seen = false;
    run.desktop.onMessage = [&](const RecordedMessage& m) {
        seen = true;
        EXPECT_EQ(m.text, QStringLiteral("對不起！編碼最少要四位元"));
        const QSize screen = run.desktop.screen;
        EXPECT_EQ(window->pos(),
                  QPoint((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2));
        EXPECT_EQ(window->txtResult()->font().pointSize(), 9);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("審核資訊"));
        EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("CmdOK"))->text(),
                  QStringLiteral("關 閉(&X)"));
        const AuditChoiceControls& k = window->choiceControls();
        EXPECT_EQ(Items(k.txtTrade), QStringList({"0200料件放棄", "0110一般貿易", "999"}));  // table order
        EXPECT_EQ(Items(k.txtOrigal), QStringList({"美國", "日本", "中國香港"}));
        EXPECT_EQ(k.txtTrade->currentText(), QStringLiteral("0200料件放棄"));
        EXPECT_EQ(k.txtOrigal->currentText(), QStringLiteral("日本"));
        EXPECT_TRUE(k.exporting->isChecked() && k.newstatus->isChecked() && k.otherarea->isChecked());
        EXPECT_EQ(window->txtResult()->toolTip(), QString());  // set after the audit
    };
    window->load();
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown(), kRates);  // the rejected code leaves only the rates
    EXPECT_EQ(window->txtResult()->toolTip(),
              QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印"));
    EXPECT_TRUE(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // A window for another code audits it again with the same choices.
    codeToAudit = QStringLiteral("8471301000");
    window = std::make_unique<Frmresult>(run.app, codeToAudit, appendedRates);
    window->load();
    window->findChild<QPushButton*>(QStringLiteral("CmdOK1"))->click();
    EXPECT_EQ(shown(),
              engineReport(QStringLiteral("8471301000"), c.tradeMode, true, false, false, c.origin) + kRates);
}

TEST_F(ResultWindowTest, EmptyTradeModeAndOriginLeaveTheListsEmpty)
{
    run.app.records.auditChoices.tradeMode.clear();
    run.app.records.auditChoices.origin.clear();
    appendedRates.clear();  // as the rebate window opens it
    Frmresult& w = open();
    EXPECT_EQ(w.choiceControls().txtTrade->currentText(), QString());
    EXPECT_EQ(w.choiceControls().txtOrigal->currentText(), QString());
    EXPECT_EQ(shown(), engineReport(QStringLiteral("8471301000"), QString(), true, true, true, QString()));
}

TEST_F(ResultWindowTest, ChoicesChangeTheSharedRecordButNotTheMainWindow)
{
    FrmMainhs mainWindow(run.app);
    zytest::RecordingMainWindows windows;
    run.app.mainWindows = &windows;
    mainWindow.load();
    Frmresult& w = open();
    const int before = run.audits();

    w.findChild<QRadioButton*>(QStringLiteral("Export"))->click();
    w.findChild<QRadioButton*>(QStringLiteral("Oldstatus"))->click();
    w.findChild<QRadioButton*>(QStringLiteral("Otherarea"))->click();
    QComboBox* trade = w.choiceControls().txtTrade;
    trade->setCurrentIndex(0);
    emit trade->activated(0);
    EXPECT_EQ(windows.calls.last(), QStringLiteral("setHint 0200料件放棄"));
    QComboBox* origin = w.choiceControls().txtOrigal;
    origin->setCurrentIndex(2);
    emit origin->activated(2);
    EXPECT_EQ(windows.calls.last(), QStringLiteral("setHint 中國香港"));
    EXPECT_EQ(run.audits() - before, 5);

    const AuditChoices& c = run.app.records.auditChoices;
    EXPECT_FALSE(c.importing);
    EXPECT_FALSE(c.isNew);
    EXPECT_FALSE(c.specialZone);
    EXPECT_EQ(c.tradeMode, QStringLiteral("0200料件放棄"));
    EXPECT_EQ(c.origin, QStringLiteral("中國香港"));
    EXPECT_EQ(
        shown(),
        engineReport(QStringLiteral("8471301000"), c.tradeMode, false, false, false, c.origin) + kRates);

    const AuditChoiceControls& m = mainWindow.choiceControls();
    EXPECT_TRUE(m.importing->isChecked() && m.newstatus->isChecked() && m.tqarea->isChecked());
    EXPECT_EQ(m.txtTrade->currentText(), QStringLiteral("0110一般貿易"));
    EXPECT_EQ(m.txtOrigal->currentText(), QStringLiteral("美國"));
    run.app.mainWindows = nullptr;
}

TEST_F(ResultWindowTest, EnterInAListAuditsOnce)
{
    Frmresult& w = open();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ChoiceBox* trade = w.choiceControls().txtTrade;
    trade->setFocus();
    QCoreApplication::processEvents();
    struct Case {
        const char* text;
        bool chosen;  // an item's text: recorded and shown in the hint panel
    };
    const Case cases[] = {{"0200料件放棄", true}, {"0245", false}, {"999", true}};
    for (const Case& k : cases) {
        trade->setEditText(QString::fromUtf8(k.text));
        const QString before = run.app.records.auditChoices.tradeMode;
        const int audits = run.audits();
        QTest::keyClick(trade, Qt::Key_Return);  // an item's choice, or else the default button
        EXPECT_EQ(run.audits() - audits, 1) << k.text;
        EXPECT_EQ(run.app.records.auditChoices.tradeMode, k.chosen ? QString::fromUtf8(k.text) : before)
            << k.text;
        EXPECT_TRUE(shown().contains(QString::fromUtf8(k.text))) << k.text;
    }
}

TEST_F(ResultWindowTest, FocusOnTheReportAndTabInReadingOrder)
{
    Frmresult& w = open();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w.txtResult());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(w.choiceControls().importing->isChecked());
    QStringList stops;
    for (int i = 0; i < 11; ++i) {
        stops << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(stops, QStringList({"TxtResult", "Command2", "CmdOK1", "CmdOK", "Import", "Newstatus", "Tqarea",
                                  "txtTrade", "txtOrigal", "TxtResult", "Command2"}));
    EXPECT_EQ(run.audits(), 1);  // the opening audit only
}

TEST_F(ResultWindowTest, AMinimisedWindowComesStraightBack)
{
    Frmresult& w = open();
    w.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isMinimized() && w.isVisible(); }, 2000));
}

TEST_F(ResultWindowTest, ProhibitedLineInDarkRedWithTheRatesBelow)
{
    codeToAudit = QStringLiteral("0101210010");
    Frmresult& w = open();
    EXPECT_EQ(w.txtResult()->palette().color(QPalette::Text), QColor(192, 0, 0));
    EXPECT_EQ(shown(), engineReport(QStringLiteral("0101210010"), QStringLiteral("0110一般貿易"), true, true,
                                    true, QStringLiteral("美國")) +
                           kRates);
}

TEST_F(ResultWindowTest, SaveAndOutputKeysAndClose)
{
    Frmresult& w = open();
    QStringList saved, printed, toWord;
    w.reportHooks.save = [&](const QString& t) { saved << t; };
    w.reportHooks.print = [&](const QString& t) { printed << t; };
    w.reportHooks.toWord = [&](const QString& t) { toWord << t; };
    w.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QTest::mouseDClick(w.txtResult()->viewport(), Qt::LeftButton);
    QTest::keyClick(w.txtResult(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(w.choiceControls().txtTrade, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(saved, QStringList({shown(), shown()}));
    EXPECT_EQ(printed, QStringList({shown()}));
    EXPECT_EQ(toWord, QStringList({shown()}));

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(ResultWindowTest, CtrlPOnAnEmptyReportDoesNothing)
{
    codeToAudit = QStringLiteral("12");
    appendedRates = QStringLiteral("  ");
    Frmresult& w = open();
    int printed = 0;
    w.reportHooks.print = [&](const QString&) { ++printed; };
    QTest::keyClick(w.txtResult(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 0);
}

TEST_F(ResultWindowTest, ShowForOpensModallyAndIsGoneAfterwards)
{
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QStringLiteral("Frmresult"));
        w->close();
    });
    Frmresult::showFor(run.app, codeToAudit, appendedRates, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(run.audits(), 1);
}

}  // namespace
