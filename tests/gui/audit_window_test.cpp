// The main audit window: loading, the code box and list, the choices, the report colour,
// the keys, the layout rules, the menu and the hand-over to the code query window.

#include "codequery/code_query_window_ui.h"
#include "core/safe_file.h"
#include "core/twips.h"
#include "program/audit_window_ui.h"
#include "program/program_windows_ui.h"
#include "widgets/window_tray_ui.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QStringListModel>
#include <QSystemTrayIcon>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

using namespace zy;
using zytest::Items;

namespace {

const QString kTooShort = QStringLiteral("對不起！編碼最少要四位元");

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        run.app.deployment.webSite = QStringLiteral("http://www.example.com.tw/");
        run.app.deployment.supportMail = QStringLiteral("help@example.com.tw");
    }

    // Loads and shows the window with the remembered choices.
    FrmMainhs& open(const AuditChoices& remembered = AuditChoices())
    {
        run.app.records.auditChoices = remembered;
        window = std::make_unique<FrmMainhs>(run.app);
        window->load();
        window->applyDisplaySettings();
        window->show();
        return *window;
    }

    template <typename T>
    T* child(const char* name) const
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QString report() const { return ReportText(window->txtView()); }
    QColor reportColor() const { return window->txtView()->palette().color(QPalette::Text); }

    // What the engine gives for a code with the window's current choices.
    QString engineReport(const QString& code)
    {
        const AuditChoiceControls& c = window->choiceControls();
        return run.engineReport(code, c.txtTrade->currentText(), c.newstatus->isChecked(),
                                c.importing->isChecked(), c.tqarea->isChecked(), c.txtOrigal->currentText());
    }

    void chooseTrade(const QString& item)
    {
        QComboBox* box = window->choiceControls().txtTrade;
        const int i = box->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    zytest::WindowRun run;
    std::unique_ptr<FrmMainhs> window;
};

// The mouse moving over a widget, with or without a button down.
void MoveOver(QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST_F(MainWindowTest, LoadsListsChoicesCaptionsAndDate)
{
    AuditChoices remembered;
    remembered.importing = false;
    remembered.isNew = false;
    remembered.specialZone = false;
    remembered.origin = QStringLiteral("日本");
    remembered.tradeMode = QStringLiteral("0200料件放棄");
    FrmMainhs& w = open(remembered);

    EXPECT_EQ(
        static_cast<QStringListModel*>(w.list1()->model())->stringList(),
        QStringList({"0101210010", "22042100", "8471301000", "8471301090", "8471309000", "8479AB1000"}));
    const AuditChoiceControls& c = w.choiceControls();
    EXPECT_EQ(Items(c.txtTrade), QStringList({"0110一般貿易", "999", "0200料件放棄"}));  // by ind
    EXPECT_EQ(Items(c.txtOrigal), QStringList({"美國", "日本", "中國香港"}));
    EXPECT_EQ(c.txtTrade->currentText(), QStringLiteral("0200料件放棄"));
    EXPECT_EQ(c.txtOrigal->currentText(), QStringLiteral("日本"));
    EXPECT_TRUE(c.exporting->isChecked());
    EXPECT_TRUE(c.oldstatus->isChecked());
    EXPECT_TRUE(c.otherarea->isChecked());
    EXPECT_EQ(run.app.records.auditChoices.tradeMode, remembered.tradeMode);
    EXPECT_FALSE(run.app.records.auditChoices.importing);
    EXPECT_EQ(run.audits(), 0);

    EXPECT_EQ(w.windowTitle(), QStringLiteral("稅則通查助理工具2004年新版"));
    EXPECT_EQ(w.statusPanel(2)->text(), QStringLiteral("2004/6/1"));
    EXPECT_EQ(w.txtView()->toolTip(),
              QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印"));
    EXPECT_EQ(w.txtInput()->toolTip(), QStringLiteral("輸入商品編碼"));
    const std::pair<const char*, const char*> captions[] = {
        {"Label1(0)", "輸入"},     {"Label1(1)", "國內地區"}, {"Label1(2)", "貿易方式"},
        {"Label1(3)", "新舊狀態"}, {"Label1(4)", "方向"},     {"Label2", "原產國(地區)"},
        {"menuUp", "MENU"}};
    for (const auto& [name, text] : captions)
        EXPECT_EQ(child<QLabel>(name)->text(), QString::fromUtf8(text)) << name;
    const std::pair<const char*, const char*> tips[] = {{"Frame2", "方向"},
                                                        {"Frame1", "新舊狀態"},
                                                        {"Frame3", "國內地區"},
                                                        {"txtTrade", "貿易方式(監管方式)"},
                                                        {"txtOrigal", "原產國(地區)"},
                                                        {"CmdCp", "成批審核"},
                                                        {"CmdCbm", "商品編碼查詢"},
                                                        {"CmdMnjs", "模擬計稅"},
                                                        {"CmdCkts", "出口退稅稅率查詢"}};
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(child<QWidget>(name)->toolTip(), QString::fromUtf8(tip)) << name;
    EXPECT_EQ(child<QLabel>("menuUp")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(MainWindowTest, FirstStartAndEmptyRememberedTradeMode)
{
    struct Case {
        QString remembered;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("0110一般貿易"), QStringLiteral("0110一般貿易")},  // the default of a first start
        {QString(), QStringLiteral("0110 一般貿易")},
    };
    for (const Case& k : cases) {
        AuditChoices remembered;
        remembered.tradeMode = k.remembered;
        FrmMainhs& w = open(remembered);
        EXPECT_EQ(w.choiceControls().txtTrade->currentText(), k.shown);
        EXPECT_TRUE(w.choiceControls().tqarea->isChecked());
        EXPECT_EQ(run.app.records.auditChoices.tradeMode, k.remembered);
    }
}

TEST_F(MainWindowTest, DatabaseFailureShowsTheErrorAndOpensWithWhatWasFilled)
{
    run.app.db.close();
    FrmMainhs& w = open();
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].title, kAppTitle);
    EXPECT_EQ(w.list1()->model()->rowCount(), 0);
    EXPECT_EQ(w.choiceControls().txtTrade->count(), 0);
}

TEST_F(MainWindowTest, TypingTenDigitsAuditsOnceAtTheTenthDigit)
{
    FrmMainhs& w = open();
    QTest::keyClicks(w.txtInput(), QStringLiteral("847130100"));
    EXPECT_EQ(run.audits(), 0);
    QTest::keyClicks(w.txtInput(), QStringLiteral("0"));
    EXPECT_EQ(run.audits(), 1);
    EXPECT_EQ(report(), engineReport(QStringLiteral("8471301000")));
    EXPECT_EQ(reportColor(), ColorFromValue(zytest::kConfiguredColor));
}

TEST_F(MainWindowTest, EightDigitsAndEnterAuditTheHeading)
{
    FrmMainhs& w = open();
    QTest::keyClicks(w.txtInput(), QStringLiteral("84713010"));
    EXPECT_EQ(run.audits(), 0);
    QTest::keyClick(w.txtInput(), Qt::Key_Return);
    EXPECT_EQ(run.audits(), 1);
    EXPECT_EQ(report(), engineReport(QStringLiteral("84713010")));
    EXPECT_EQ(w.txtInput()->text(), QStringLiteral("84713010"));
}

TEST_F(MainWindowTest, ReportOfACodeNotInTheTableShowsTheChoices)
{
    FrmMainhs& w = open();
    QTest::keyClicks(w.txtInput(), QStringLiteral("9999.99.99"));
    QTest::keyClick(w.txtInput(), Qt::Key_Enter);
    EXPECT_EQ(
        report(),
        QStringLiteral("您好！\r\n您要審核的編碼是：9999.99.99原產於：美國\r\n新舊狀態：新\r\n"
                       "您要以：0110一般貿易 貿易方式 進口 ！\r\n\r\n以下是審核結果（僅代表一般情況）："
                       "\r\n\r\n\r\n    很抱歉！沒有找到您輸入的商品編碼！請檢查您輸入的商品編碼是否有誤！"
                       "或者與軟體發展商聯繫！"));
}

TEST_F(MainWindowTest, EnterOnAnEmptyBoxGivesTheMessageAndEmptiesTheReport)
{
    FrmMainhs& w = open();
    QTest::keyClicks(w.txtInput(), QStringLiteral("8471301000"));
    ASSERT_FALSE(report().isEmpty());
    w.txtInput()->clear();
    QTest::keyClick(w.txtInput(), Qt::Key_Return);
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].title, kAppTitle);
    EXPECT_EQ(run.desktop.messages[0].text, kTooShort);
    EXPECT_EQ(report(), QString());
}

TEST_F(MainWindowTest, PrefixSelectsTheFirstMatchingItemIgnoringCase)
{
    FrmMainhs& w = open();
    struct Case {
        const char* typed;
        const char* selected;  // nullptr: no item selected
    };
    const Case cases[] = {
        {"8471", "8471301000"}, {"84713090", "8471309000"}, {"8479ab", "8479AB1000"},
        {"2204", "22042100"},   {"12345", nullptr},         {"84713011", nullptr},
    };
    for (const Case& k : cases) {
        w.txtInput()->setText(QString::fromLatin1(k.typed));
        const QModelIndexList selected = w.list1()->selectionModel()->selectedIndexes();
        if (k.selected) {
            ASSERT_EQ(selected.size(), 1) << k.typed;
            EXPECT_EQ(selected[0].data().toString(), QLatin1String(k.selected)) << k.typed;
            EXPECT_EQ(w.list1()->currentIndex(), selected[0]) << k.typed;
        } else {
            EXPECT_TRUE(selected.isEmpty()) << k.typed;
        }
    }
    EXPECT_EQ(run.audits(), 0);
}

TEST_F(MainWindowTest, PlusAndSpaceEmptyTheBoxClickSelectsDoubleClickEmpties)
{
    FrmMainhs& w = open();
    for (const char* key : {"+", " "}) {
        w.txtInput()->setText(QStringLiteral("8471"));
        QTest::keyClicks(w.txtInput(), QLatin1String(key));
        EXPECT_EQ(w.txtInput()->text(), QString()) << key;
    }
    w.txtInput()->setText(QStringLiteral("8471"));
    w.txtInput()->setCursorPosition(2);
    QTest::mouseClick(w.txtInput(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.txtInput()->selectedText(), QStringLiteral("8471"));
    QTest::mouseDClick(w.txtInput(), Qt::LeftButton);
    EXPECT_EQ(w.txtInput()->text(), QString());
    EXPECT_EQ(run.audits(), 0);
}

TEST_F(MainWindowTest, ListDoubleClickAndArrowKeysAuditTheItemCurrentBeforeTheMove)
{
    FrmMainhs& w = open();
    QListView* list = w.list1();
    const QModelIndex wine = list->model()->index(1, 0);  // "22042100": too short to audit by itself
    list->setCurrentIndex(wine);
    emit list->doubleClicked(wine);
    EXPECT_EQ(w.txtInput()->text(), QStringLiteral("22042100"));
    EXPECT_EQ(run.audits(), 1);
    EXPECT_EQ(report(), engineReport(QStringLiteral("22042100")));

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(w.txtInput()->text(), QStringLiteral("22042100"));
    EXPECT_EQ(run.audits(), 2);
    EXPECT_EQ(list->currentIndex().row(), 2);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(w.txtInput()->text(), QStringLiteral("8471301000"));
    EXPECT_EQ(run.audits(), 3);
    EXPECT_EQ(list->currentIndex().row(), 1);
}

TEST_F(MainWindowTest, OptionButtonsRecordTheChoiceAndAuditOnlyWithACode)
{
    struct Case {
        const char* button;
        bool AuditChoices::*field;
        bool value;
    };
    const Case cases[] = {
        {"Export", &AuditChoices::importing, false},      {"Import", &AuditChoices::importing, true},
        {"Oldstatus", &AuditChoices::isNew, false},       {"Newstatus", &AuditChoices::isNew, true},
        {"Otherarea", &AuditChoices::specialZone, false}, {"Tqarea", &AuditChoices::specialZone, true},
    };
    FrmMainhs& w = open();
    for (const QString& code : {QString(), QStringLiteral("8471301000")}) {
        w.txtInput()->setText(code);
        for (const Case& k : cases) {
            const int before = run.audits();
            child<QRadioButton>(k.button)->click();
            EXPECT_EQ(run.app.records.auditChoices.*k.field, k.value) << k.button;
            EXPECT_EQ(run.audits() - before, code.isEmpty() ? 0 : 1) << k.button;
        }
    }
    // The last audit ran with the choices as the buttons show them.
    w.choiceControls().exporting->click();
    EXPECT_EQ(report(), engineReport(QStringLiteral("8471301000")));
}

TEST_F(MainWindowTest, TradeModeAndOriginChoices)
{
    FrmMainhs& w = open();
    chooseTrade(QStringLiteral("999"));
    EXPECT_EQ(run.app.records.auditChoices.tradeMode, QStringLiteral("999"));
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("999"));
    w.txtInput()->setText(QStringLiteral("8471"));
    chooseTrade(QStringLiteral("999"));  // three characters: recorded, no audit
    EXPECT_EQ(run.audits(), 0);
    chooseTrade(QStringLiteral("0200料件放棄"));
    EXPECT_EQ(run.audits(), 1);
    EXPECT_EQ(run.app.records.auditChoices.tradeMode, QStringLiteral("0200料件放棄"));
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("0200料件放棄"));
    EXPECT_EQ(report(), engineReport(QStringLiteral("8471")));

    QComboBox* origin = w.choiceControls().txtOrigal;
    origin->setCurrentIndex(2);
    emit origin->activated(2);
    EXPECT_EQ(run.audits(), 2);
    EXPECT_EQ(run.app.records.auditChoices.origin, QStringLiteral("中國香港"));
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("中國香港"));

    // Typed text is kept for the next audit only.
    origin->setEditText(QStringLiteral("德國"));
    EXPECT_EQ(run.app.records.auditChoices.origin, QStringLiteral("中國香港"));
    QTest::keyClick(w.txtInput(), Qt::Key_Return);
    EXPECT_EQ(report(), engineReport(QStringLiteral("8471")));
    EXPECT_TRUE(report().contains(QStringLiteral("原產於：德國")));
}

// A wheel notch over a widget, as the mouse sends it.
void Wheel(QWidget* w, int notches)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The window active and the widget with the focus, as after a click into it.
void FocusOn(QWidget* w)
{
    w->window()->activateWindow();
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

TEST_F(MainWindowTest, ListsChangeOnlyByAChoice)
{
    FrmMainhs& w = open();
    w.txtInput()->setText(QStringLiteral("8471301000"));
    const QString report0 = report();
    const int audits0 = run.audits();
    ChoiceBox* trade = w.choiceControls().txtTrade;
    ChoiceBox* origin = w.choiceControls().txtOrigal;
    const AuditChoices choices0 = run.app.records.auditChoices;
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(run.audits(), audits0) << what;
        EXPECT_EQ(report(), report0) << what;
        EXPECT_EQ(run.app.records.auditChoices.origin, choices0.origin) << what;
        EXPECT_EQ(run.app.records.auditChoices.tradeMode, choices0.tradeMode) << what;
        EXPECT_EQ(w.statusPanel(1)->text(), QString()) << what;
    };

    // Passing through a box after loading: its text is an item's, yet nothing is chosen.
    FocusOn(trade);
    ASSERT_TRUE(trade->hasFocus());
    QTest::keyClick(trade, Qt::Key_Tab);
    FocusOn(w.txtInput());
    unchanged("tab through");

    // Typed text is not completed to an item, and leaving the box chooses nothing.
    FocusOn(trade);
    trade->lineEdit()->selectAll();
    QTest::keyClicks(trade, QStringLiteral("0200"));
    EXPECT_EQ(trade->currentText(), QStringLiteral("0200"));
    FocusOn(w.txtInput());
    unchanged("typed, then left");
    FocusOn(origin);
    origin->lineEdit()->selectAll();
    QTest::sendKeyEvent(QTest::Click, origin, Qt::Key_unknown, QStringLiteral("日本"),
                        Qt::NoModifier);  // an item's text
    FocusOn(w.txtInput());
    unchanged("an item's text typed, then left");
    EXPECT_EQ(origin->currentText(), QStringLiteral("日本"));  // used by the next audit

    // Enter on text that is no item is no choice either.
    FocusOn(trade);
    QTest::keyClick(trade, Qt::Key_Return);
    unchanged("Enter on 0200");

    // The wheel over a box without the focus does nothing, and does not take the focus.
    origin->setEditText(QStringLiteral("美國"));
    Wheel(origin, -1);
    Wheel(origin, -1);
    EXPECT_EQ(origin->currentText(), QStringLiteral("美國"));
    EXPECT_FALSE(origin->hasFocus());
    unchanged("wheel");

    // Enter on an item's text is that item's choice: recorded, shown, audited once.
    FocusOn(origin);
    origin->setEditText(QStringLiteral("日本"));
    QTest::keyClick(origin, Qt::Key_Return);
    EXPECT_EQ(run.audits(), audits0 + 1);
    EXPECT_EQ(run.app.records.auditChoices.origin, QStringLiteral("日本"));
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("日本"));
    EXPECT_EQ(report(), engineReport(QStringLiteral("8471301000")));

    // In the box with the focus the wheel steps through the items, each step a choice.
    Wheel(origin, -1);
    EXPECT_EQ(origin->currentText(), QStringLiteral("中國香港"));
    EXPECT_EQ(run.app.records.auditChoices.origin, QStringLiteral("中國香港"));
    EXPECT_EQ(run.audits(), audits0 + 2);

    // A choice from the open list.
    FocusOn(trade);
    trade->showPopup();
    QAbstractItemView* list = trade->view();
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(run.app.records.auditChoices.tradeMode, QStringLiteral("0200料件放棄"));
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("0200料件放棄"));
    EXPECT_EQ(run.audits(), audits0 + 3);
}

TEST_F(MainWindowTest, CodeBoxHasTheFocusAndTabFollowsTheReadingOrder)
{
    FrmMainhs& w = open();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w.txtInput());

    // An arrow key right after opening changes no choice; a code typed then is audited.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(w.choiceControls().importing->isChecked());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8471301000"));
    EXPECT_EQ(run.audits(), 1);
    EXPECT_EQ(w.txtInput()->text(), QStringLiteral("8471301000"));

    QStringList stops;
    for (int i = 0; i < 9; ++i) {
        stops << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // One stop per frame of option buttons: the chosen one.
    EXPECT_EQ(stops, QStringList({"TxtInput", "Import", "Newstatus", "Tqarea", "txtTrade", "txtOrigal",
                                  "List1", "TxtView", "TxtInput"}));
    EXPECT_EQ(run.audits(), 1);  // passing through changed nothing
    EXPECT_EQ(w.statusPanel(1)->text(), QString());
}

TEST_F(MainWindowTest, OriginChosenWithoutACodeIsOnlyRecorded)
{
    FrmMainhs& w = open();
    ChoiceBox* origin = w.choiceControls().txtOrigal;
    origin->setCurrentIndex(1);
    emit origin->activated(1);
    EXPECT_EQ(run.app.records.auditChoices.origin, QStringLiteral("日本"));
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("日本"));
    EXPECT_EQ(run.audits(), 0);
    EXPECT_EQ(report(), QString());
}

TEST_F(MainWindowTest, ProhibitedLineIsDarkRedAndTheNextAuditReturnsToTheConfiguredColour)
{
    FrmMainhs& w = open();
    QTest::keyClicks(w.txtInput(), QStringLiteral("0101210010"));
    EXPECT_EQ(reportColor(), QColor(192, 0, 0));
    w.txtInput()->setText(QStringLiteral("8471301000"));
    EXPECT_EQ(reportColor(), ColorFromValue(zytest::kConfiguredColor));
    EXPECT_EQ(run.audits(), 2);
}

TEST_F(MainWindowTest, ReportKeysOnlyWithAReportAndSwallowedDoubleClickSaves)
{
    FrmMainhs& w = open();
    QStringList saved, printed, toWord;
    w.reportHooks.save = [&](const QString& t) { saved << t; };
    w.reportHooks.print = [&](const QString& t) { printed << t; };
    w.reportHooks.toWord = [&](const QString& t) { toWord << t; };
    QTest::keyClick(w.txtInput(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(w.txtView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(toWord.isEmpty());

    QTest::keyClicks(w.txtInput(), QStringLiteral("8471301000"));
    // Once each: a key that went on would reach the window's other widgets' preview too.
    QTest::keyClick(w.txtInput(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(w.txtView(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(w.txtView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(printed, QStringList({report()}));
    EXPECT_EQ(toWord, QStringList({report()}));
    QTest::mouseDClick(w.txtView()->viewport(), Qt::LeftButton);
    EXPECT_EQ(saved, QStringList({report()}));
}

TEST_F(MainWindowTest, EscOpensThePopupMenu)
{
    FrmMainhs& w = open();
    QTest::keyClick(w.txtInput(), Qt::Key_Escape);
    EXPECT_TRUE(w.popupMenu()->isVisible());
    w.popupMenu()->close();
}

TEST_F(MainWindowTest, MenuEntriesInOrder)
{
    FrmMainhs& w = open();
    QStringList entries;
    for (QAction* a : w.popupMenu()->actions())
        entries << (a->isSeparator() ? QStringLiteral("-")
                                     : a->objectName() + QLatin1Char(' ') + a->text() +
                                           (a->isEnabled() ? QString() : QStringLiteral(" (later)")));
    EXPECT_EQ(entries, QStringList({"cpsh 成批審核",
                                    "opinput 查看輸入文件",
                                    "opoutput 查看輸出文件",
                                    "-",
                                    "loadFrmmainn 商品編碼查詢",
                                    "sheet 商品資料(F2)",
                                    "AcountTax 計算稅款",
                                    "Ckts 出口退稅稅率查詢",
                                    "-",
                                    "setOption 系統設置",
                                    "-",
                                    "yjfk 意見反饋",
                                    "tjpy 推薦給朋友",
                                    "-",
                                    "h1 幫助(F1)",
                                    "tip 每日一貼",
                                    "loadnet 網路支援",
                                    "about 關於稅則通查助理工具",
                                    "-",
                                    "e444 退出"}));
}

TEST_F(MainWindowTest, MailWebAndHelpLinks)
{
    FrmMainhs& w = open();
    for (const char* name : {"yjfk", "tjpy", "loadnet", "h1"})
        w.popupMenu()->findChild<QAction*>(QLatin1String(name))->trigger();
    const QStringList& urls = run.desktop.openedUrls;
    ASSERT_EQ(urls.size(), 4);
    // Encoded so that the Chinese survives the trip through the desktop.
    for (const QString& url : urls.mid(0, 2))
        for (QChar ch : url) EXPECT_LT(ch.unicode(), 128) << url.toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(urls[0].toLatin1()),
              QStringLiteral("mailto:help@example.com.tw?subject=意見反饋(用戶：tester)"));
    EXPECT_EQ(QUrl::fromPercentEncoding(urls[1].toLatin1()),
              QStringLiteral(
                  "mailto:?subject=好消息：2004年新版通查助理工具免費下載&body=你好！我發現了一個好工具——"
                  "稅則通查助理工具，集進出口稅則、外貿政策法、海關監管要求、出入境檢驗檢疫局監管要求、"
                  "外商投資政策法規、出口退稅於一體。可以幫助我們方便、準確、快捷地通過商品編碼查詢進出口"
                  "相關產品所需的證明、批件注意事項等！價格也不貴，才200元。普通的通查助理工具都要240元。"
                  "這軟體我已試用過，我覺得挺好的！你不妨試一下！你可以到http://www.example.com.tw/"
                  "網上去下載試用，或瞭解更多資訊！"));
    EXPECT_EQ(urls[2], QStringLiteral("http://www.example.com.tw/"));
    EXPECT_EQ(urls[3], run.app.programFolder + QStringLiteral("zy.html"));
    EXPECT_TRUE(run.desktop.messages.isEmpty());
}

TEST_F(MainWindowTest, HelpThatCannotOpenSaysSoWebLinksStayQuiet)
{
    FrmMainhs& w = open();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    run.desktop.openSucceeds = false;
    // F1 anywhere in the window, and the menu entry.
    QTest::keyClick(&w, Qt::Key_F1);
    w.popupMenu()->findChild<QAction*>(QStringLiteral("h1"))->trigger();
    for (const char* name : {"yjfk", "tjpy", "loadnet"})
        w.popupMenu()->findChild<QAction*>(QLatin1String(name))->trigger();
    EXPECT_EQ(run.desktop.openedUrls.size(), 5);
    ASSERT_EQ(run.desktop.messages.size(), 2);
    for (const RecordedMessage& m : run.desktop.messages) {
        EXPECT_EQ(m.title, kAppTitle);
        EXPECT_EQ(m.text, QStringLiteral("無法開啟 '%1'。\r\n請檢查是否安裝了網頁瀏覽器。")
                              .arg(Shown(run.app.programFolder + QStringLiteral("zy.html"))));
        EXPECT_EQ(m.icon, MessageIcon::Warning);
    }
}

TEST_F(MainWindowTest, ExitUnloadsAndEndsTheProgram)
{
    FrmMainhs& w = open();
    bool ended = false;
    run.app.endProgram = [&] { ended = true; };
    w.popupMenu()->findChild<QAction*>(QStringLiteral("e444"))->trigger();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(run.app.db.isOpen());
}

TEST_F(MainWindowTest, ReportWidthAndListHeightFollowTheWindowWithTheirLimits)
{
    FrmMainhs& w = open();
    struct Case {
        int width, height;            // window, twips
        int reportWidth, listHeight;  // twips; the report is as high as the list
    };
    const Case cases[] = {
        {10000, 7200, 6700, 5010},
        {3315, 2205, 15, 15},
        {3300, 2190, 0, 0},
        {3000, 2000, 0, 0},
    };
    const double dpi = run.desktop.dpi;
    for (const Case& k : cases) {
        w.resize(TwipsToPixels(k.width, dpi), TwipsToPixels(k.height, dpi));
        QCoreApplication::processEvents();
        ASSERT_EQ(w.size(), QSize(TwipsToPixels(k.width, dpi), TwipsToPixels(k.height, dpi))) << k.width;
        EXPECT_EQ(w.txtView()->width(), TwipsToPixels(k.reportWidth, dpi)) << k.width;
        EXPECT_EQ(w.list1()->height(), TwipsToPixels(k.listHeight, dpi)) << k.height;
        EXPECT_EQ(w.txtView()->height(), w.list1()->height()) << k.height;
        EXPECT_EQ(child<QLabel>("menuUp")->x(), TwipsToPixels(k.width - 1150, dpi)) << k.width;
    }
}

TEST_F(MainWindowTest, DefaultSizeHasNothingClippedAndNothingOverlapping)
{
    FrmMainhs& w = open();
    QCoreApplication::processEvents();
    const QWidget* central = w.centralWidget();
    QList<QWidget*> controls;
    for (QWidget* c : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->objectName().startsWith(QLatin1String("Line"))) controls << c;
    ASSERT_GE(controls.size(), 19);
    const QRect area(QPoint(0, 0), central->size());
    for (QWidget* c : controls) {
        const std::string name = c->objectName().toStdString();
        EXPECT_TRUE(area.contains(c->geometry())) << name;
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name;
        EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name;
        for (QWidget* other : controls) {
            if (other != c) {
                EXPECT_FALSE(c->geometry().intersects(other->geometry()))
                    << name << " / " << other->objectName().toStdString();
            }
        }
    }
    // Captions inside the frames are shown whole.
    for (QRadioButton* r : central->findChildren<QRadioButton*>()) {
        EXPECT_GE(r->width(), r->sizeHint().width()) << r->objectName().toStdString();
        EXPECT_TRUE(r->parentWidget()->rect().contains(r->geometry())) << r->objectName().toStdString();
    }
    EXPECT_LE(w.list1()->geometry().bottom(), w.statusBar()->geometry().top());
}

TEST_F(MainWindowTest, PictureButtonFramesFollowTheMouse)
{
    FrmMainhs& w = open();
    QWidget* button = child<QWidget>("CmdCbm");
    const QPalette& pal = w.centralWidget()->palette();
    auto colours = [&](int first) {
        QList<QColor> c;
        for (int i = first; i < first + 4; ++i)
            c << child<QWidget>(QStringLiteral("Line%1").arg(i).toLatin1().constData())
                     ->palette()
                     .color(QPalette::Window);
        return c;
    };
    const QColor bg = pal.color(QPalette::Window), light = pal.color(QPalette::Light),
                 dark = pal.color(QPalette::Shadow);
    EXPECT_EQ(colours(5), QList<QColor>({bg, bg, bg, bg}));

    MoveOver(button, QPoint(5, 5));
    EXPECT_EQ(colours(5), QList<QColor>({light, light, dark, dark}));  // top, left, right, bottom
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("商品編碼查詢"));
    MoveOver(button, QPoint(6, 6), Qt::LeftButton);
    EXPECT_EQ(colours(5), QList<QColor>({dark, dark, light, light}));
    MoveOver(w.centralWidget(), QPoint(2, 2));
    EXPECT_EQ(colours(5), QList<QColor>({bg, bg, bg, bg}));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(colours(5), QList<QColor>({dark, dark, light, light}));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 200));  // released elsewhere: no click

    auto* menu = child<QLabel>("menuUp");
    MoveOver(button, QPoint(5, 5));
    MoveOver(menu, QPoint(3, 3));
    EXPECT_TRUE(menu->font().bold() && menu->font().underline());
    EXPECT_EQ(colours(5), QList<QColor>({bg, bg, bg, bg}));
    MoveOver(w.txtView()->viewport(), QPoint(10, 10));
    EXPECT_FALSE(menu->font().bold() || menu->font().underline());
}

TEST_F(MainWindowTest, SwitchingHandsOverStateAndGeometry)
{
    FrmMainhs& w = open();
    FrmMainn other(run.app);
    ProgramWindows wiring(run.app, &w, &other);
    run.app.mainWindows = &wiring;
    const double dpi = run.desktop.dpi;

    w.move(TwipsToPixels(1500, dpi), TwipsToPixels(900, dpi));
    w.resize(TwipsToPixels(9000, dpi), TwipsToPixels(6000, dpi));
    w.popupMenu()->findChild<QAction*>(QStringLiteral("loadFrmmainn"))->trigger();
    EXPECT_TRUE(other.isVisible());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(run.app.records.windowGeometry.left, 1500);
    EXPECT_EQ(run.app.records.windowGeometry.top, 900);
    EXPECT_EQ(other.pos(), w.pos());
    EXPECT_EQ(other.size(), w.size());

    // Back, with the code query window maximised: the audit window is maximised too.
    other.showMaximized();
    w.showFromCodeQuery();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(w.isMaximized());
    run.app.mainWindows = nullptr;
}

TEST_F(MainWindowTest, ReturningToAMinimisedWindowKeepsItsPlaceAndSize)
{
    FrmMainhs& w = open();
    FrmMainn other(run.app);
    ProgramWindows wiring(run.app, &w, &other);
    run.app.mainWindows = &wiring;
    w.move(150, 90);
    w.resize(700, 500);
    w.popupMenu()->findChild<QAction*>(QStringLiteral("loadFrmmainn"))->trigger();
    other.move(300, 200);
    other.resize(800, 560);
    w.setWindowState(Qt::WindowMinimized);  // waiting in the tray
    w.showFromCodeQuery();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(w.isMinimized() || w.isMaximized());
    EXPECT_EQ(w.pos(), QPoint(150, 90));
    EXPECT_EQ(w.size(), QSize(700, 500));
    run.app.mainWindows = nullptr;
}

TEST_F(MainWindowTest, TrayBringsAWindowMinimisedWhileMaximisedBackNormal)
{
    FrmMainhs& w = open();
    w.resize(700, 500);
    w.showMaximized();
    w.showMinimized();
    QCoreApplication::processEvents();
    WindowTray* tray = w.findChild<WindowTray*>();
    ASSERT_NE(tray, nullptr);
    tray->restore();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMaximized() || w.isMinimized());
    EXPECT_EQ(w.size(), QSize(700, 500));
}

TEST_F(MainWindowTest, ExitKeepsTheStoredTwipsWhileThePixelsAreTheSame)
{
    struct Case {
        WindowGeometry start;  // twips, as read at start-up
        QSize resized;         // pixels the user gave the window; empty: none
        const char* saved;
    };
    const Case cases[] = {
        {{0, 0, 10000, 7200}, QSize(), "left=0\r\ntop=0\r\nwide=10000\r\nheight=7200\r\n"},
        {{1000, 1010, 10000, 7200}, QSize(), "left=1000\r\ntop=1010\r\nwide=10000\r\nheight=7200\r\n"},
        {{0, 0, 10000, 7200}, QSize(700, 501), "left=0\r\ntop=0\r\nwide=10500\r\nheight=7515\r\n"},
    };
    for (const Case& k : cases) {
        QFile::remove(run.app.programFolder + QStringLiteral("zy2004.ini"));
        run.app.records.windowGeometry = k.start;
        FrmMainhs& w = open();
        if (k.resized.isValid()) w.resize(k.resized);
        QCoreApplication::processEvents();
        run.app.endProgram = [] {};
        w.close();
        const QByteArray ini = zytest::ReadBytes(run.app.programFolder + QStringLiteral("zy2004.ini"));
        EXPECT_TRUE(ini.startsWith(QByteArray("[Form]\r\n") + k.saved)) << ini.toStdString();
        run.app.db.open(run.app.programFolder);
    }
}

TEST_F(MainWindowTest, WithoutATrayMinimisingJustMinimises)
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
    FrmMainhs& w = open();
    w.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.trayIcon(), nullptr);
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
