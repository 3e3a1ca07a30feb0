// The commodity sheet dialog "商品資料": its content, the declaration elements on the clipboard,
// the report output gestures, and the ways the audit and code query windows open it.

#include "audit/audit_result_ui.h"
#include "codequery/code_query_window_ui.h"
#include "core/bound_query_grid.h"
#include "program/audit_window_ui.h"
#include "sheet/sheet_dialog_ui.h"
#include "tax/tax_window_ui.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <memory>

using namespace zy;

namespace {

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kTablet = U("8471301000");
const QString kTabletElements = U("品牌類型|出口享惠情況|配置（系統組成部件）|型號");

// What the dialog shows once the modal dialog that `trigger` opens has read its code; the
// dialog is closed then.
struct Opened {
    bool seen = false;
    QString code;
    QString text;
};

Opened OpenSheetBy(const std::function<void()>& trigger)
{
    // Shared with the timers, which may outlive this call when no dialog comes.
    auto opened = std::make_shared<Opened>();
    auto done = std::make_shared<bool>(false);
    auto look = std::make_shared<std::function<void(int)>>();
    *look = [opened, done, look](int tries) {
        if (*done) return;
        auto* d = qobject_cast<FrmSheet*>(QApplication::activeModalWidget());
        if (!d) {
            if (tries > 0)
                QTimer::singleShot(10, qApp, [look, tries] {
                    if (*look) (*look)(tries - 1);
                });
            return;
        }
        // The dialog reads its code once it shows: look after that.
        QTimer::singleShot(0, d, [opened, d] {
            opened->seen = true;
            opened->code = d->txtCode()->text();
            opened->text = ReportText(d->txtSheet());
            d->reject();
        });
    };
    QTimer::singleShot(0, qApp, [look] {
        if (*look) (*look)(100);
    });
    trigger();
    *done = true;
    *look = nullptr;  // breaks the cycle; a pending timer then finds done
    return *opened;
}

// The pop-up menu a context-menu request opened; closed by the caller.
QMenu* OpenPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

class SheetWindowTest : public ::testing::Test {
protected:
    FrmSheet& open()
    {
        dialog = std::make_unique<FrmSheet>(run.app);
        dialog->load();
        dialog->reportHooks = {[this](const QString& t) { output << U("save ") + t; },
                               [this](const QString& t) { output << U("print ") + t; },
                               [this](const QString& t) { output << U("word ") + t; }};
        dialog->show();
        return *dialog;
    }

    QString engineText(const QString& code)
    {
        RecordingDesktop quiet;
        return CommoditySheetText(*SheetEngine(run.app.db, quiet).ReadCommoditySheet(code));
    }

    zytest::WindowRun run;
    std::unique_ptr<FrmSheet> dialog;
    QStringList output;
};

TEST_F(SheetWindowTest, ShowsTheSheetAndCopiesTheElementsInTheDeclarationsForm)
{
    FrmSheet& d = open();
    EXPECT_EQ(d.windowTitle(), U("商品資料"));
    EXPECT_FALSE(d.cmdCopy()->isEnabled());  // nothing shown yet
    ASSERT_TRUE(d.showSheet(U(" 8471.3010.00 ")));
    EXPECT_EQ(d.txtCode()->text(), kTablet);
    EXPECT_EQ(ReportText(d.txtSheet()), engineText(kTablet));
    EXPECT_TRUE(ReportText(d.txtSheet())
                    .contains(U("協定稅率（由低到高）：\r\n    0%：智利、韓國\r\n    3%：塞爾維亞\r\n"
                                "最低協定稅率：0%（智利、韓國）\r\n")));
    EXPECT_EQ(d.cmbLine()->count(), 1);
    EXPECT_FALSE(d.cmbLine()->isEnabled());  // one line: nothing to choose
    ASSERT_TRUE(d.cmdCopy()->isEnabled());

    QTest::mouseClick(d.cmdCopy(), Qt::LeftButton);
    EXPECT_EQ(run.desktop.clipboardText, kTabletElements);
    EXPECT_EQ(d.hint()->text(), U("已複製8471301000的申報要素：") + kTabletElements);
    EXPECT_TRUE(run.desktop.messages.isEmpty());
}

TEST_F(SheetWindowTest, CtrlHomeAndCtrlEndGoToTheSheetsStartAndEnd)
{
    FrmSheet& d = open();
    d.resize(400, 200);  // the sheet is longer than the box
    ASSERT_TRUE(d.showSheet(kTablet));
    QScrollBar* bar = d.txtSheet()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // From the sheet and from the code box alike.
    for (QWidget* from : {static_cast<QWidget*>(d.txtSheet()), static_cast<QWidget*>(d.txtCode())}) {
        const QString code = d.txtCode()->text();
        QTest::keyClick(from, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(d.txtSheet()->textCursor().atEnd());
        QTest::keyClick(from, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_TRUE(d.txtSheet()->textCursor().atStart());
        EXPECT_EQ(d.txtCode()->text(), code);
    }
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(SheetWindowTest, AHeadingShowsEveryLineAndCopiesTheChosenOnesElements)
{
    FrmSheet& d = open();
    ASSERT_TRUE(d.showSheet(U("84713010")));
    EXPECT_EQ(ReportText(d.txtSheet()), engineText(U("84713010")));
    ASSERT_EQ(d.cmbLine()->count(), 2);
    EXPECT_TRUE(d.cmbLine()->isEnabled());
    EXPECT_EQ(d.cmbLine()->itemText(1), U("8471301090 其他平板電腦"));
    EXPECT_TRUE(d.cmdCopy()->isEnabled());

    // The second line has no elements: nothing to copy; the sheet shows its part.
    d.cmbLine()->setFocus();
    QTest::keyClick(d.cmbLine(), Qt::Key_Down);
    EXPECT_EQ(d.cmbLine()->currentIndex(), 1);
    EXPECT_FALSE(d.cmdCopy()->isEnabled());
    EXPECT_EQ(d.txtSheet()->textCursor().block().text(), U("商品編碼：8471301090"));
    QTest::keyClick(d.cmbLine(), Qt::Key_Up);
    QTest::mouseClick(d.cmdCopy(), Qt::LeftButton);
    EXPECT_EQ(run.desktop.clipboardText, kTabletElements);
}

TEST_F(SheetWindowTest, AnotherCodeByEnterAndACodeWithoutLines)
{
    FrmSheet& d = open();
    ASSERT_TRUE(d.showSheet(kTablet));
    d.txtCode()->setFocus();
    d.txtCode()->selectAll();
    QTest::keyClicks(d.txtCode(), U("8471309000"));
    QTest::keyClick(d.txtCode(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());  // Enter looks up; it does not close the dialog
    EXPECT_EQ(ReportText(d.txtSheet()), engineText(U("8471309000")));

    QTest::keyClick(d.txtCode(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d.txtCode(), U("12345"));
    QTest::keyClick(d.txtCode(), Qt::Key_Return);
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages.front().title, kAppTitle);
    EXPECT_EQ(run.desktop.messages.front().text, SheetCodeLengthMessage());
    EXPECT_EQ(d.txtSheet()->toPlainText(), QString());
    EXPECT_FALSE(d.cmdCopy()->isEnabled());
    EXPECT_EQ(d.cmbLine()->count(), 0);

    ASSERT_FALSE(d.showSheet(U("9999999999")));
    EXPECT_EQ(run.desktop.messages.last().text, U("沒有找到商品編碼9999999999！"));
}

TEST_F(SheetWindowTest, PrintWordAndSaveGoThroughTheReportOutput)
{
    FrmSheet& d = open();
    // An empty sheet prints nothing and the keys go on.
    QTest::keyClick(d.txtSheet(), Qt::Key_P, Qt::ControlModifier);
    QTest::mouseClick(d.findChild<QPushButton*>(U("CmdPrint")), Qt::LeftButton);
    EXPECT_TRUE(output.isEmpty());

    ASSERT_TRUE(d.showSheet(kTablet));
    const QString text = ReportText(d.txtSheet());
    QTest::keyClick(d.txtSheet(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(d.txtSheet(), Qt::Key_W, Qt::ControlModifier);
    QTest::mouseDClick(d.txtSheet()->viewport(), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QPushButton*>(U("CmdPrint")), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QPushButton*>(U("CmdSave")), Qt::LeftButton);
    EXPECT_EQ(output, QStringList({U("print ") + text, U("word ") + text, U("save ") + text,
                                   U("print ") + text, U("save ") + text}));
    QTest::keyClick(d.txtSheet(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

TEST(SheetCodeTest, TheCodeUnderTheMouseInAReport)
{
    const QString line = U("以下是 84713010.00 平板電腦 2004");
    EXPECT_EQ(CodeAt(line, 4), kTablet);
    EXPECT_EQ(CodeAt(line, 10), kTablet);
    EXPECT_EQ(CodeAt(line, 15), kTablet);  // just after its last digit
    EXPECT_EQ(CodeAt(line, 1), QString());
    EXPECT_EQ(CodeAt(line, line.size()), QString());  // "2004" is no code
    EXPECT_EQ(CodeAt(U("22042100"), 0), U("22042100"));
    EXPECT_EQ(CodeAt(U("2204210"), 3), QString());
}

class SheetOpeningTest : public SheetWindowTest {};

TEST_F(SheetOpeningTest, MainWindowMenuEntryAndF2TakeTheCodeBoxOrTheListItem)
{
    FrmMainhs w(run.app);
    w.load();
    w.show();
    QApplication::setActiveWindow(&w);  // a shortcut needs its window active
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAction* entry = w.popupMenu()->findChild<QAction*>(U("sheet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), U("商品資料(F2)"));
    const QList<QAction*> actions = w.popupMenu()->actions();
    EXPECT_EQ(actions.indexOf(entry),
              actions.indexOf(w.popupMenu()->findChild<QAction*>(U("loadFrmmainn"))) + 1);

    w.txtInput()->setText(kTablet);
    const Opened byKey = OpenSheetBy([&] { QTest::keyClick(w.txtInput(), Qt::Key_F2); });
    ASSERT_TRUE(byKey.seen);
    EXPECT_EQ(byKey.code, kTablet);
    EXPECT_EQ(byKey.text, engineText(kTablet));

    // An empty code box: the list's current item.
    w.txtInput()->clear();
    w.list1()->setCurrentIndex(w.list1()->model()->index(4, 0));
    const Opened byMenu = OpenSheetBy([&] { entry->trigger(); });
    ASSERT_TRUE(byMenu.seen);
    EXPECT_EQ(byMenu.code, U("8471309000"));

    // Nothing at all: the dialog opens empty for a code to be typed.
    w.list1()->selectionModel()->clear();
    w.list1()->setCurrentIndex(QModelIndex());
    const Opened empty = OpenSheetBy([&] { entry->trigger(); });
    ASSERT_TRUE(empty.seen);
    EXPECT_EQ(empty.code, QString());
    EXPECT_EQ(empty.text, QString());
    EXPECT_TRUE(run.desktop.messages.isEmpty());
}

TEST_F(SheetOpeningTest, TaxCalculatorF2TakesItsCodeBox)
{
    FrmTax tax(run.app);
    tax.load();
    tax.show();
    QApplication::setActiveWindow(&tax);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tax));
    auto* code = tax.findChild<QLineEdit*>(U("TxtHs"));
    ASSERT_NE(code, nullptr);
    code->setText(kTablet);
    const Opened opened = OpenSheetBy([&] { QTest::keyClick(code, Qt::Key_F2); });
    ASSERT_TRUE(opened.seen);
    EXPECT_EQ(opened.code, kTablet);
    EXPECT_EQ(opened.text, engineText(kTablet));
    // The tax report is untouched.
    EXPECT_EQ(tax.txtResult()->toPlainText(), U("您正在計算稅款..."));
}

TEST_F(SheetOpeningTest, AuditResultWindowContextMenuOnTheCode)
{
    Frmresult w(run.app, U("84713010"), QString());
    w.load();
    w.show();
    QPlainTextEdit* box = w.txtResult();
    // The line that names the second sub-code of the heading.
    QTextBlock block = box->document()->begin();
    while (block.isValid() && !block.text().startsWith(U("84713010.90"))) block = block.next();
    ASSERT_TRUE(block.isValid()) << ReportText(box).toStdString();
    QTextCursor c(block);
    const QPoint onCode = box->cursorRect(c).center() + QPoint(2, 0);
    emit box->customContextMenuRequested(onCode);
    QMenu* menu = OpenPopup();
    ASSERT_NE(menu, nullptr);
    QAction* entry = menu->findChild<QAction*>(U("sheet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), U("商品資料（8471301090）"));
    EXPECT_GT(menu->actions().size(), 2);  // the box's own entries stay
    const Opened opened = OpenSheetBy([&] { entry->trigger(); });
    menu->close();
    ASSERT_TRUE(opened.seen);
    EXPECT_EQ(opened.code, U("8471301090"));

    // Elsewhere in the report: the audited code.
    emit box->customContextMenuRequested(box->cursorRect(QTextCursor(box->document()->begin())).center());
    menu = OpenPopup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QAction*>(U("sheet"))->text(), U("商品資料（84713010）"));
    menu->close();
}

TEST_F(SheetOpeningTest, CodeQueryGridContextMenuOnARow)
{
    FrmMainn w(run.app);
    w.load();
    w.show();
    w.searchCodes(U("847130"), SearchTable::Zy);
    QTableView* grid = w.grid();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    emit grid->customContextMenuRequested(grid->visualRect(grid->model()->index(1, 2)).center());
    QMenu* menu = OpenPopup();
    ASSERT_NE(menu, nullptr);
    QAction* entry = menu->findChild<QAction*>(U("sheet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), U("商品資料（8471301090）"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    const Opened opened = OpenSheetBy([&] { entry->trigger(); });
    menu->close();
    ASSERT_TRUE(opened.seen);
    EXPECT_EQ(opened.code, U("8471301090"));

    // Below the rows: no menu.
    emit grid->customContextMenuRequested(QPoint(5, grid->viewport()->height() - 2));
    EXPECT_EQ(OpenPopup(), nullptr);
}

}  // namespace
