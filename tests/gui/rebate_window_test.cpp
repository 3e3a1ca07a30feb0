// The export rebate window: loading, the query from the two boxes, the boxes' keys and
// mouse, the column widths, the size rule, the row's audit; and its opening from the main
// audit window.

#include "audit/audit_result_ui.h"
#include "core/bound_query_grid.h"
#include "core/recording_desktop.h"
#include "core/settings_file.h"
#include "core/twips.h"
#include "program/audit_window_ui.h"
#include "rebate/rebate_window_ui.h"
#include "support/test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zy;

namespace {

class RebateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("rebate"), dir.path());
        app.programFolder = dir.path() + QLatin1Char('/');
        app.desktop = &desktop;
        app.records.displaySettings.table = {QStringLiteral("DejaVu Serif"), 11, 1, 1, 0x00336699};
    }

    FrmTs& open()
    {
        window = std::make_unique<FrmTs>(app);
        window->openAuditResultHook = [this](const QString& code, const QString& rates) {
            audits << code + "|" + rates;
            lastCode = code;
        };
        window->load();
        window->show();
        return *window;
    }

    // Fills the boxes and presses Enter in the code box.
    void query(const QString& code, const QString& name)
    {
        window->txtHs()->setText(code);
        window->txtName()->setText(name);
        QTest::keyClick(window->txtHs(), Qt::Key_Return);
    }

    QString column(int c) const
    {
        QStringList cells;
        const QAbstractItemModel* m = window->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) cells << m->data(m->index(r, c)).toString();
        return cells.join(QLatin1Char(' '));
    }

    QStringList messages() const
    {
        QStringList out;
        for (const RecordedMessage& m : desktop.messages) out << m.text;
        return out;
    }

    zytest::TempFolder dir;
    RecordingDesktop desktop;
    AppContext app;
    std::unique_ptr<FrmTs> window;
    QStringList audits;  // code|appendedRates the result window was opened with
    QString lastCode;
};

TEST_F(RebateWindow, LoadsCaptionsTooltipsFontsAndCentres)
{
    FrmTs& w = open();
    EXPECT_EQ(w.windowTitle().toStdString(), "出口退稅稅率查詢");
    const std::pair<const char*, const char*> captions[] = {{"T", "商品編碼"}, {"Label2", "商品名稱"}};
    for (const auto& [name, text] : captions)
        EXPECT_EQ(w.findChild<QLabel*>(QLatin1String(name))->text().toStdString(), text) << name;
    EXPECT_EQ(w.cmdOK()->text().toStdString(), "確 定(&R)");
    EXPECT_EQ(w.cmdCancel()->text().toStdString(), "關 閉(&X)");
    const std::pair<QWidget*, const char*> tips[] = {{w.txtHs(), "輸入商品編碼"},
                                                     {w.txtName(), "輸入商品名稱"},
                                                     {w.cmdOK(), "回車鍵確定"},
                                                     {w.cmdCancel(), "Esc鍵關閉"}};
    for (const auto& [widget, tip] : tips)
        EXPECT_EQ(widget->toolTip().toStdString(), tip) << widget->objectName().toStdString();
    EXPECT_TRUE(w.cmdOK()->isDefault());
    EXPECT_EQ(w.txtHs()->font().family().toStdString(), "Arial Black");
    EXPECT_DOUBLE_EQ(w.txtHs()->font().pointSizeF(), 12.75);

    // Sizable with a maximise button, no minimise button.
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_NE(w.minimumSize(), w.maximumSize());

    // The drawn size is below the smallest allowed, which it takes; centred on the screen.
    EXPECT_EQ(w.size(), QSize(595, 400));
    EXPECT_EQ(w.pos(), QPoint((1920 - 595) / 2, (1080 - 400) / 2));

    const QFont f = w.grid()->font();
    EXPECT_EQ(f.family().toStdString(), "DejaVu Serif");
    EXPECT_EQ(f.pointSize(), 11);
    EXPECT_TRUE(f.bold() && f.italic());
    EXPECT_EQ(w.grid()->palette().color(QPalette::Text), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    EXPECT_EQ(w.grid()->model()->columnCount(), 0);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(RebateWindow, NothingClippedOrOverlapping)
{
    FrmTs& w = open();
    QApplication::processEvents();
    const QRect area = w.rect();
    const QList<QWidget*> controls = w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), 7);
    for (QWidget* c : controls) {
        const std::string name = c->objectName().toStdString();
        EXPECT_TRUE(area.contains(c->geometry())) << name;
        // Captions are shown whole; boxes and the grid at least at their smallest.
        const bool caption = qobject_cast<QLabel*>(c) || qobject_cast<QPushButton*>(c);
        EXPECT_GE(c->width(), caption ? c->sizeHint().width() : c->minimumSizeHint().width()) << name;
        EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name;
        for (QWidget* other : controls) {
            if (other != c) {
                EXPECT_FALSE(c->geometry().intersects(other->geometry()))
                    << name << " / " << other->objectName().toStdString();
            }
        }
    }
    // A ten-digit code fits the code box.
    const QFontMetrics fm(w.txtHs()->font());
    EXPECT_LT(fm.horizontalAdvance(QStringLiteral("8471.30.1000")), w.txtHs()->contentsRect().width() - 4);
}

TEST_F(RebateWindow, QueryFromTheBoxesByEnterOrButton)
{
    FrmTs& w = open();
    query(QStringLiteral(" 84.71 "), QString());
    EXPECT_EQ(column(0).toStdString(), "8471301000 8471414000");
    EXPECT_EQ(w.grid()->model()->headerData(8, Qt::Horizontal).toString().toStdString(), "基本商品標識");

    w.txtHs()->clear();
    w.txtName()->setText(QStringLiteral("鋼 鐵"));
    w.cmdOK()->click();
    EXPECT_EQ(column(1).toStdString(), "鋼鐵熱軋板材 其他鋼鐵條杆");

    // Both empty once cleaned: nothing happens, the grid keeps its rows.
    query(QStringLiteral(" .'. "), QStringLiteral(" ' "));
    EXPECT_EQ(column(1).toStdString(), "鋼鐵熱軋板材 其他鋼鐵條杆");
    EXPECT_TRUE(desktop.messages.isEmpty());

    // Nothing found: the message names both, again on the same query; the grid is empty.
    query(QStringLiteral("84.71"), QStringLiteral("鋼鐵"));
    QTest::keyClick(w.txtName(), Qt::Key_Enter);
    const QString none = QStringLiteral("沒有符合商品編碼=8471 且 商品名稱=鋼鐵的條目！");
    EXPECT_EQ(messages(), QStringList({none, none}));
    EXPECT_EQ(desktop.messages.first().title.toStdString(), "稅則通查助理工具2004");
    EXPECT_EQ(desktop.messages.first().icon, MessageIcon::Information);
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    EXPECT_EQ(w.grid()->model()->columnCount(), 9);

    // Esc closes the window.
    QTest::keyClick(w.txtHs(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(RebateWindow, ANewQueryStartsAtTheFirstRow)
{
    FrmTs& w = open();
    QTableView* grid = w.grid();
    QScrollBar* bar = grid->verticalScrollBar();
    // Rows taller than the grid, so that a few rows scroll.
    grid->verticalHeader()->setDefaultSectionSize(grid->viewport()->height() * 2 / 3);
    query(QStringLiteral("7"), QString());
    ASSERT_EQ(column(0).toStdString(), "7208100000 7214100000 7304110000");
    QCoreApplication::processEvents();
    grid->scrollToBottom();
    ASSERT_GT(bar->value(), 0);

    // The same query again is not run again: the grid stays where it is.
    query(QStringLiteral("7"), QString());
    EXPECT_GT(bar->value(), 0);

    struct Next {
        const char* code;
        const char* name;
        const char* first;
    };
    const Next next[] = {{"8471", "", "8471301000"}, {"", "鋼鐵", "7208100000"}, {"7", "", "7208100000"}};
    for (const Next& n : next) {
        SCOPED_TRACE(n.first);
        query(QString::fromUtf8(n.code), QString::fromUtf8(n.name));
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(grid->rowAt(0), 0);
        EXPECT_EQ(grid->indexAt(QPoint(1, 1)).siblingAtColumn(0).data().toString(),
                  QString::fromUtf8(n.first));
        grid->scrollToBottom();
        // Ctrl+End also goes to the last column: the next result starts at the first one.
        grid->setColumnWidth(1, grid->viewport()->width() * 2);
        QCoreApplication::processEvents();
        ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    }
}

TEST_F(RebateWindow, CancelButtonCloses)
{
    FrmTs& w = open();
    w.cmdCancel()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(RebateWindow, BoxesClearOnPlusBlankAndDoubleClickAndSelectAllOnClickAndFocus)
{
    FrmTs& w = open();
    for (QLineEdit* box : {w.txtHs(), w.txtName()}) {
        const std::string name = box->objectName().toStdString();
        box->setText(QStringLiteral("8471"));
        QTest::keyClick(box, Qt::Key_Plus);
        EXPECT_EQ(box->text().toStdString(), "") << name;
        QTest::keyClicks(box, QStringLiteral("72 08"));
        EXPECT_EQ(box->text().toStdString(), "08") << name;

        box->setText(QStringLiteral("7208"));
        box->deselect();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(box->selectedText().toStdString(), "7208") << name;

        box->deselect();
        QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(box, &focus);
        QApplication::processEvents();
        EXPECT_EQ(box->selectedText().toStdString(), "7208") << name;

        QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(box->text().toStdString(), "") << name;
    }
}

TEST_F(RebateWindow, ColumnsFitUntilDraggedAndStoredWidthsWinOnTheNextOpening)
{
    FrmTs& first = open();
    first.show();
    query(QStringLiteral("8471"), QString());
    QTableView* grid = first.grid();
    QHeaderView* header = grid->horizontalHeader();
    auto stored = [this](int column) {
        return ReadSetting(app.programFolder, QStringLiteral("CKTS"), QStringLiteral("colwid%1").arg(column),
                           QStringLiteral("none"))
            .toStdString();
    };
    // Nothing stored: every caption and cell shown whole, and nothing written.
    for (int i = 0; i < 9; ++i) {
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << i;
        EXPECT_GE(header->sectionSize(i), zytest::ContentWidth(grid, i)) << i;
        EXPECT_EQ(stored(i), "none") << i;
    }
    header->resizeSection(2, 40);  // the program's own sizing is not the user's
    EXPECT_EQ(stored(2), "none");
    const int wider = header->sectionSize(1) + 40;
    zytest::DragColumnEdge(header, 1, 40);
    EXPECT_EQ(stored(1), std::to_string(PixelsToTwips(wider, 96)));
    zytest::DragColumnEdge(header, 8, -10);
    const int narrower = header->sectionSize(8);
    EXPECT_EQ(stored(8), std::to_string(PixelsToTwips(narrower, 96)));
    WriteSetting(app.programFolder, QStringLiteral("CKTS"), QStringLiteral("colwid0"),
                 QStringLiteral("wide"));
    WriteSetting(app.programFolder, QStringLiteral("ckts"), QStringLiteral("COLWID3"),
                 QStringLiteral("1000"));

    FrmTs& next = open();
    next.show();
    EXPECT_EQ(next.grid()->model()->columnCount(), 0);
    query(QString(), QStringLiteral("鋼鐵"));
    header = next.grid()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(1), wider);
    EXPECT_EQ(header->sectionSize(8), narrower);
    EXPECT_EQ(header->sectionSize(3), 67);                                    // 1000 twips, as stored
    EXPECT_GE(header->sectionSize(0), zytest::ContentWidth(next.grid(), 0));  // a bad stored width: fitted
    EXPECT_EQ(stored(0), "wide");
}

TEST_F(RebateWindow, MinimumSizeAndTheGridFollowsTheWindow)
{
    FrmTs& w = open();
    auto px = [](int twips) { return TwipsToPixels(twips, 96); };
    const QSize frame = w.frameGeometry().size() - w.size();
    // The rule is on the outer size, frame included.
    const QSize asked[] = {{900, 700}, {100, 100}, {700, 300}, {500, 500}};
    for (const QSize& a : asked) {
        w.resize(a);
        QApplication::processEvents();
        const std::string label = std::to_string(a.width()) + "x" + std::to_string(a.height());
        EXPECT_EQ(w.frameGeometry().size(), QSize(std::max(a.width() + frame.width(), px(8925)),
                                                  std::max(a.height() + frame.height(), px(6000))))
            << label;
        const int outerW = PixelsToTwips(w.frameGeometry().width(), 96);
        const int outerH = PixelsToTwips(w.frameGeometry().height(), 96);
        EXPECT_EQ(w.grid()->geometry(), QRect(px(80), px(600), px(outerW - 200), px(outerH - 1150))) << label;
    }
}

TEST_F(RebateWindow, RowDoubleClickOpensTheAuditOfTheFirstEightDigits)
{
    FrmTs& w = open();
    w.openRowAudit(0);  // no query yet
    EXPECT_TRUE(audits.isEmpty());

    query(QStringLiteral("8471"), QString());
    QTableView* grid = w.grid();
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(audits, QStringList{QStringLiteral("84714140|")});
    EXPECT_TRUE(w.isVisible());  // the rebate window stays open underneath

    query(QStringLiteral("9999"), QString());  // found nothing
    w.openRowAudit(0);
    EXPECT_EQ(audits.size(), 1);
    EXPECT_EQ(lastCode.toStdString(), "84714140");
}

TEST_F(RebateWindow, RowOpensTheAuditResultWindowModally)
{
    app.db.open(app.programFolder);
    FrmTs& w = open();
    w.openAuditResultHook = nullptr;
    query(QString(), QStringLiteral("平板"));
    QString opened;
    QString auditedReport;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal) {
            opened = modal->objectName() + QLatin1Char('/') + modal->parentWidget()->objectName();
            if (auto* result = qobject_cast<Frmresult*>(modal))
                auditedReport = result->txtResult()->toPlainText();
            modal->close();
        }
    });
    w.openRowAudit(0);
    EXPECT_EQ(opened.toStdString(), "Frmresult/FrmTs");
    EXPECT_TRUE(auditedReport.contains(QStringLiteral("您要審核的編碼是：84713010")))
        << auditedReport.toStdString();
    EXPECT_TRUE(w.isVisible());
}

TEST_F(RebateWindow, DatabaseErrorIsShownAndTheWindowStaysOpen)
{
    app.programFolder = dir.file(QStringLiteral("missing")) + QLatin1Char('/');
    FrmTs& w = open();
    query(QStringLiteral("8471"), QString());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title.toStdString(), "稅則通查助理工具2004");
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
}

// The main audit window's picture button and menu entry open the window modally.
TEST(RebateFromMainWindow, ButtonAndMenuOpenItModallyWithTheStatusTexts)
{
    zytest::WindowRun run;
    FrmMainhs w(run.app);
    w.load();
    w.show();
    QWidget* button = w.findChild<QWidget*>(QStringLiteral("CmdCkts"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QAction* entry = w.popupMenu()->findChild<QAction*>(QStringLiteral("Ckts"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());

    QStringList seen;
    auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            seen << (modal ? modal->objectName() + QLatin1Char('|') + modal->windowTitle()
                           : QStringLiteral("none")) +
                        QLatin1Char('|') + w.statusPanel(0)->text();
            if (modal) modal->close();
        });
    };
    closeWhenShown();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w.statusPanel(0)->text().toStdString(), "Ready... ");
    closeWhenShown();
    entry->trigger();
    EXPECT_EQ(w.statusPanel(0)->text().toStdString(), "Ready... ");
    // The busy text is gone once the window is there to work in.
    const QString open = QStringLiteral("FrmTs|出口退稅稅率查詢|Ready... ");
    EXPECT_EQ(seen, QStringList({open, open}));
}

}  // namespace
