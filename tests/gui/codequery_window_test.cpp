#include "codequery/classification_rules.h"
#include "codequery/code_query_window_ui.h"
#include "core/bound_query_grid.h"
#include "core/recording_desktop.h"
#include "core/settings_file.h"
#include "core/twips.h"
#include "program/audit_window_ui.h"
#include "program/program_windows_ui.h"
#include "support/test_support.h"
#include "widgets/link_label_ui.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace zy;
using zytest::ContentWidth;
using zytest::DragColumnEdge;

namespace {

class CodeQueryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("codequery"), dir.path());
        app.programFolder = dir.path() + QLatin1Char('/');
        app.desktop = &desktop;
        app.db.open(app.programFolder);
        app.records.windowGeometry = {1500, 1800, 13500, 9000};
        mainhs = std::make_unique<FrmMainhs>(app);
        mainn = std::make_unique<FrmMainn>(app);
        wiring = std::make_unique<ProgramWindows>(app, mainhs.get(), mainn.get());
        app.mainWindows = wiring.get();
        mainn->load();
        mainn->openAuditResultHook = [this](const QString& code, const QString& rates) {
            audits << code;
            lastCode = code;
            lastRates = rates;
        };
        mainn->reportHooks = {[this](const QString& t) { output << QStringLiteral("save ") + t; },
                              [this](const QString& t) { output << QStringLiteral("print ") + t; },
                              [this](const QString& t) { output << QStringLiteral("word ") + t; }};
    }

    QTreeWidgetItem* Node(const QString& key) const
    {
        for (QTreeWidgetItemIterator it(mainn->tree()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == key) return *it;
        return nullptr;
    }

    QString GridColumn(int column) const
    {
        QStringList cells;
        const QAbstractItemModel* m = mainn->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) cells << m->data(m->index(r, column)).toString();
        return cells.join(QLatin1Char(' '));
    }

    // What the window shows on the right: "text" or "grid".
    QString Panel() const
    {
        if (!mainn->txtView()->isHidden() && mainn->grid()->isHidden()) return QStringLiteral("text");
        if (mainn->txtView()->isHidden() && !mainn->grid()->isHidden()) return QStringLiteral("grid");
        return QStringLiteral("both or none");
    }

    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); }
    static void MoveOver(QWidget* w)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

    zytest::TempFolder dir;
    RecordingDesktop desktop;
    AppContext app;
    std::unique_ptr<FrmMainhs> mainhs;
    std::unique_ptr<FrmMainn> mainn;
    std::unique_ptr<ProgramWindows> wiring;
    QStringList audits;           // codes the result window was opened for
    QString lastCode, lastRates;  // what the last one was opened with
    QStringList output;           // report output calls
};

const QString kNote0100 =
    QStringLiteral("第一類注釋：\n一、本類所稱的各屬種動物，除條文另有規定的以外，均包括其幼仔在內。");

TEST_F(CodeQueryWindow, LoadsRulesTreeCaptionsAndHiddenGrid)
{
    EXPECT_EQ(mainn->windowTitle().toStdString(), "商品查詢");
    EXPECT_EQ(mainn->txtView()->toPlainText(),
              ClassificationRulesText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(Panel().toStdString(), "text");
    EXPECT_EQ(mainn->tree()->topLevelItemCount(), 6);
    QTreeWidgetItem* chapter = Node(QStringLiteral("a0101"));
    ASSERT_NE(chapter, nullptr);
    ASSERT_EQ(chapter->childCount(), 2);
    EXPECT_EQ(chapter->child(0)->text(0).toStdString(), "0102改良種用家牛、非改良種用家牛等");
    EXPECT_EQ(Node(QStringLiteral("a0100"))->childCount(), 0);  // a section
    const char* links[][2] = {{"Cmdhs", "查詢綜合分類表"},
                              {"Cmdclass", "查詢商品歸類表"},
                              {"menuUp", "返 回"},
                              {"openClose", "<<<"}};
    for (const auto& l : links) EXPECT_EQ(mainn->link(QString::fromUtf8(l[0]))->text().toStdString(), l[1]);
    EXPECT_EQ(mainn->txtInput()->toolTip().toStdString(), "輸入商品名稱或編碼");
    EXPECT_EQ(mainn->link(QStringLiteral("openClose"))->toolTip().toStdString(), "展開/收起左邊列表框");
    EXPECT_EQ(mainn->txtView()->toolTip().toStdString(),
              "雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印");
    EXPECT_EQ(mainn->statusPanel(2)->text(), QStringLiteral("2004/6/1"));
    EXPECT_EQ(mainn->size(), QSize(900, 600));  // 13500 x 9000 twips at 96 dpi
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(CodeQueryWindow, NodeClicksShowNotesOrKeepTheTextAndSearchHeadings)
{
    mainn->nodeClicked(Node(QStringLiteral("a0100")));  // a section with a note
    EXPECT_EQ(mainn->txtView()->toPlainText(), kNote0100);

    // A heading searches the first four characters of its text on the combined table.
    mainn->nodeClicked(Node(QStringLiteral("A0101")));
    EXPECT_EQ(Panel().toStdString(), "grid");
    EXPECT_EQ(mainn->searchTable(), SearchTable::Zy);
    EXPECT_EQ(GridColumn(0).toStdString(), "01012100 01012100 01012900 01019000");  // a code, not names
    EXPECT_EQ(mainn->gridSource()->queryParams().value(0).toString().toStdString(), "0101%");

    // A chapter without a note row, or with a Null note, keeps the results grid and the text.
    for (const char* key : {"a0102", "a0206"}) {
        mainn->nodeClicked(Node(QString::fromUtf8(key)));
        EXPECT_EQ(Panel().toStdString(), "grid") << key;
        EXPECT_EQ(GridColumn(0).toStdString(), "01012100 01012100 01012900 01019000") << key;
        EXPECT_EQ(mainn->txtView()->toPlainText(), kNote0100) << key;
    }
    // One with a note shows it.
    mainn->nodeClicked(Node(QStringLiteral("a0100")));
    EXPECT_EQ(Panel().toStdString(), "text");
    EXPECT_EQ(mainn->txtView()->toPlainText(), kNote0100);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(CodeQueryWindow, EnterOnANodeDoesWhatAClickDoes)
{
    mainn->show();
    QTreeWidget* tree = mainn->tree();
    tree->setCurrentItem(Node(QStringLiteral("A0101")));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(Panel().toStdString(), "grid");
    EXPECT_EQ(mainn->gridSource()->queryParams().value(0).toString().toStdString(), "0101%");
    tree->setCurrentItem(Node(QStringLiteral("a0100")));
    QTest::keyClick(tree, Qt::Key_Enter);
    EXPECT_EQ(Panel().toStdString(), "text");
    EXPECT_EQ(mainn->txtView()->toPlainText(), kNote0100);
}

TEST_F(CodeQueryWindow, CodeBoxInBlackWeightWithTheFocus)
{
    mainn->show();
    mainn->activateWindow();
    QApplication::setActiveWindow(mainn.get());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), mainn->txtInput());
    EXPECT_EQ(mainn->txtInput()->font().weight(), QFont::Black);
    EXPECT_EQ(mainn->txtInput()->font().weight(), mainhs->txtInput()->font().weight());
    EXPECT_EQ(mainn->txtInput()->font().pointSizeF(), 14.25);
}

TEST_F(CodeQueryWindow, SearchTriggers)
{
    mainn->show();
    QLineEdit* input = mainn->txtInput();
    // "+" and a blank empty the box and are not typed.
    input->setText(QStringLiteral("0101"));
    QTest::keyClick(input, Qt::Key_Plus, Qt::NoModifier);
    EXPECT_EQ(input->text().toStdString(), "");
    QTest::keyClicks(input, QStringLiteral("99 01"));
    EXPECT_EQ(input->text().toStdString(), "01");
    input->setText(QStringLiteral("馬"));

    // Enter searches the combined table with the text as typed.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(Panel().toStdString(), "grid");
    EXPECT_EQ(GridColumn(0).toStdString(), "01012100 01012100 01012900 01019000");
    EXPECT_EQ(mainn->grid()->model()->columnCount(), 9);

    // The classification link searches class1 with the trimmed text.
    input->setText(QStringLiteral("  0201'"));
    Click(mainn->link(QStringLiteral("Cmdclass")));
    EXPECT_EQ(mainn->searchTable(), SearchTable::Class1);
    EXPECT_EQ(GridColumn(2).toStdString(), "整頭及半頭牛肉");
    // An empty text runs nothing.
    input->setText(QStringLiteral("   "));
    const int before = desktop.statusTexts.size();
    Click(mainn->link(QStringLiteral("Cmdhs")));
    EXPECT_EQ(desktop.statusTexts.size(), before);
    EXPECT_EQ(mainn->searchTable(), SearchTable::Class1);
}

TEST_F(CodeQueryWindow, ColumnsFitCaptionAndContentsUntilTheUserDragsOne)
{
    mainn->show();
    QTableView* grid = mainn->grid();
    QHeaderView* header = grid->horizontalHeader();
    auto stored = [this](const char* section, int column) {
        return ReadSetting(app.programFolder, QString::fromLatin1(section),
                           QStringLiteral("colwid%1").arg(column), QStringLiteral("none"))
            .toStdString();
    };
    // Every caption and every cell shown whole (not "8471…"), and nothing written.
    auto expectFitted = [&](int count, const char* section) {
        for (int i = 0; i < count; ++i) {
            EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << section << i;
            EXPECT_GE(header->sectionSize(i), ContentWidth(grid, i)) << section << i;
            EXPECT_EQ(stored(section, i), "none") << section << i;
        }
    };

    mainn->searchCodes(QStringLiteral("馬"), SearchTable::Class1);
    expectFitted(3, "B");
    EXPECT_GT(header->sectionSize(0), grid->fontMetrics().horizontalAdvance(QStringLiteral("01012100")));
    mainn->searchCodes(QStringLiteral("0101"), SearchTable::Zy);
    expectFitted(9, "A");
    header->resizeSection(2, 40);  // the program's own sizing is not the user's
    EXPECT_EQ(stored("A", 2), "none");

    // Dragged by the user: written once, in twips, under B for three columns and A for nine.
    mainn->searchCodes(QStringLiteral("馬"), SearchTable::Class1);
    const int wider = header->sectionSize(1) + 40;
    DragColumnEdge(header, 1, 40);
    EXPECT_EQ(header->sectionSize(1), wider);
    EXPECT_EQ(stored("B", 1), std::to_string(wider * 15));
    EXPECT_EQ(stored("B", 0), "none");
    EXPECT_EQ(stored("A", 1), "none");
    mainn->searchCodes(QStringLiteral("0101"), SearchTable::Zy);
    DragColumnEdge(header, 8, -10);
    const int narrower = header->sectionSize(8);
    EXPECT_EQ(stored("A", 8), std::to_string(narrower * 15));

    // The stored width wins at the next search of its kind; the others fit again.
    mainn->searchCodes(QStringLiteral("牛"), SearchTable::Class1);
    EXPECT_EQ(header->sectionSize(1), wider);
    expectFitted(1, "B");
    WriteSetting(app.programFolder, QStringLiteral("A"), QStringLiteral("colwid0"), QStringLiteral("wide"));
    WriteSetting(app.programFolder, QStringLiteral("A"), QStringLiteral("colwid1"), QStringLiteral("1000"));
    mainn->searchCodes(QStringLiteral("0201"), SearchTable::Zy);
    EXPECT_EQ(header->sectionSize(8), narrower);
    EXPECT_EQ(header->sectionSize(1), 67);                     // 1000 twips, as stored
    EXPECT_GE(header->sectionSize(0), ContentWidth(grid, 0));  // a bad stored width: fitted
}

TEST_F(CodeQueryWindow, FittedColumnsStayWithinTheGrid)
{
    mainn->show();
    mainn->resize(400, 500);
    QApplication::processEvents();
    QTableView* grid = mainn->grid();
    grid->setFont(QFont(grid->font().family(), 40));  // names far wider than the grid
    mainn->searchCodes(QStringLiteral("馬"), SearchTable::Class1);
    // The name gives way so that the row fits the grid, down to its caption or a quarter
    // of the grid; never wider than the grid.
    QHeaderView* header = grid->horizontalHeader();
    const int name = header->sectionSize(2);
    const int shown = grid->viewport()->width();
    // A quarter of what the grid shows beside its scroll bar and row numbers: a little less
    // than a quarter of the viewport.
    const int floor = std::max(header->sectionSizeHint(2), shown / 4);
    EXPECT_LT(name, ContentWidth(grid, 2));
    EXPECT_LE(name, shown);
    EXPECT_GE(name, std::min(header->sectionSizeHint(2), shown / 5));
    const int others = header->sectionSize(0) + header->sectionSize(1);
    if (others + floor <= shown) {
        EXPECT_LE(others + name, shown);
    }
}

// With the table font, the rates of a nine-column search stay in sight beside the names.
TEST_F(CodeQueryWindow, RatesStayInSightBesideLongNames)
{
    mainn->show();
    QApplication::processEvents();
    QTableView* grid = mainn->grid();
    mainn->searchCodes(QStringLiteral("0101"), SearchTable::Zy);
    QHeaderView* header = grid->horizontalHeader();
    int total = 0;
    for (int i = 0; i < 9; ++i) total += header->sectionSize(i);
    EXPECT_LE(total, grid->viewport()->width() + 1);
}

TEST_F(CodeQueryWindow, DoubleClickOpensTheRowsAudit)
{
    mainn->show();
    mainn->searchCodes(QStringLiteral("01012900"), SearchTable::Zy);
    QTableView* grid = mainn->grid();
    const QRect cell = grid->visualRect(grid->model()->index(0, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(mainn->txtInput()->text().toStdString(), "0101290000");
    EXPECT_EQ(lastCode.toStdString(), "0101290000");
    EXPECT_EQ(lastRates.toStdString(), "優惠關稅:10\r\n普通關稅30\r\n增值稅9\r\n消費稅0\r\n出口關稅0");
    EXPECT_EQ(audits, QStringList{QStringLiteral("0101290000")});

    mainn->searchCodes(QStringLiteral("02011000"), SearchTable::Class1);
    mainn->openRowAudit(0);
    EXPECT_EQ(lastCode.toStdString(), "02011000");
    EXPECT_EQ(lastRates.toStdString(), "");
    mainn->openRowAudit(5);  // no such row: nothing happens
    EXPECT_EQ(lastCode.toStdString(), "02011000");
    EXPECT_EQ(audits.size(), 2);
}

TEST_F(CodeQueryWindow, ReportKeysActOnTheTextBoxEvenUnderTheGrid)
{
    mainn->show();
    mainn->nodeClicked(Node(QStringLiteral("a0100")));
    mainn->nodeClicked(Node(QStringLiteral("A0201")));
    ASSERT_EQ(Panel().toStdString(), "grid");
    QTest::keyClick(mainn->grid(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(mainn->txtInput(), Qt::Key_W, Qt::ControlModifier);
    mainn->nodeClicked(Node(QStringLiteral("a0100")));
    QTest::mouseDClick(mainn->txtView()->viewport(), Qt::LeftButton);
    const QString note = QString(kNote0100).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(output, (QStringList{QStringLiteral("print ") + note, QStringLiteral("word ") + note,
                                   QStringLiteral("save ") + note}));
    // Nothing to print in an empty box.
    output.clear();
    mainn->txtView()->setPlainText(QStringLiteral("   "));
    QTest::keyClick(mainn->tree(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(CodeQueryWindow, TreeToggleAndResizeFollowTheTwipRules)
{
    mainn->show();
    QWidget* view = mainn->txtView();
    QWidget* grid = mainn->grid();
    // Twips at 96 dpi (15 per pixel) of the window's inner size, the measure of the audit window too.
    auto twips = [](int pixels) { return PixelsToTwips(pixels, 96); };
    auto px = [](int t) { return TwipsToPixels(t, 96); };
    struct Step {
        const char* what;
        bool toggle;
        int width;
        const char* caption;
        int left;
        int gridLeft;
        int margin;
    };
    const Step steps[] = {
        {"loaded", false, 900, "<<<", 3165, 3120, 3300},     {"closed", true, 900, ">>>", 20, 20, 185},
        {"resized closed", false, 1000, ">>>", 20, 20, 185}, {"opened", true, 1000, "<<<", 3170, 3170, 3300},
        {"too narrow", false, 200, "<<<", 3170, 3170, 3300},  // 3000 twips: width 0
        {"closed narrow", true, 200, ">>>", 20, 20, 185},
    };
    for (const Step& s : steps) {
        mainn->resize(s.width, 600);
        QApplication::processEvents();
        if (s.toggle) Click(mainn->link(QStringLiteral("openClose")));
        const int w = twips(mainn->width());
        const int h = twips(mainn->height());
        EXPECT_EQ(mainn->link(QStringLiteral("openClose"))->text().toStdString(), s.caption) << s.what;
        EXPECT_EQ(mainn->tree()->isHidden(), s.caption == std::string(">>>")) << s.what;
        EXPECT_EQ(view->x(), px(s.left)) << s.what;
        EXPECT_EQ(grid->x(), px(s.gridLeft)) << s.what;
        EXPECT_EQ(view->width(), px(std::max(0, w - s.margin))) << s.what;
        EXPECT_EQ(grid->width(), view->width()) << s.what;
        EXPECT_EQ(view->height(), px(h - 1725)) << s.what;
        EXPECT_EQ(mainn->tree()->height(), view->height()) << s.what;
        EXPECT_EQ(mainn->link(QStringLiteral("menuUp"))->x(), px(w - 1150)) << s.what;
    }
}

TEST_F(CodeQueryWindow, HoverMakesLinksBoldAndFillsTheHintPanel)
{
    mainn->show();
    struct Case {
        const char* over;
        const char* hint;
    };
    const Case cases[] = {
        {"Cmdhs", "在綜合編碼資料庫中查找"},
        {"Cmdclass", "在歸類資料庫中查找"},
        {"menuUp", "返回程式主介面"},
        {"openClose", ""},
    };
    for (const Case& c : cases) {
        LinkLabel* l = mainn->link(QString::fromUtf8(c.over));
        mainn->statusPanel(1)->clear();
        MoveOver(l);
        EXPECT_TRUE(l->font().bold() && l->font().underline()) << c.over;
        EXPECT_EQ(mainn->statusPanel(1)->text().toStdString(), c.hint) << c.over;
    }
    MoveOver(mainn->txtInput());
    EXPECT_EQ(mainn->statusPanel(1)->text().toStdString(), "輸入編碼或商品名稱");
    MoveOver(mainn->txtView()->viewport());
    EXPECT_EQ(mainn->statusPanel(1)->text().toStdString(), "雙擊保存，CTRL+P列印");
    MoveOver(mainn->centralWidget());
    EXPECT_EQ(mainn->statusPanel(1)->text().toStdString(), "");
    for (const char* name : {"Cmdhs", "Cmdclass", "menuUp", "openClose"})
        EXPECT_FALSE(mainn->link(QString::fromUtf8(name))->font().bold()) << name;
}

TEST_F(CodeQueryWindow, SwitchingHandsOverPlaceAndSize)
{
    mainhs->move(100, 120);
    mainhs->resize(800, 560);
    mainhs->show();
    mainn->showFromAudit();
    EXPECT_TRUE(mainn->isVisible());
    EXPECT_FALSE(mainhs->isVisible());
    EXPECT_EQ(mainn->pos(), QPoint(100, 120));
    EXPECT_EQ(mainn->size(), QSize(800, 560));
    EXPECT_EQ(app.records.windowGeometry.left, 1500);
    EXPECT_EQ(app.records.windowGeometry.top, 1800);

    mainn->move(40, 60);
    mainn->resize(700, 500);
    QApplication::processEvents();
    Click(mainn->link(QStringLiteral("menuUp")));
    EXPECT_FALSE(mainn->isVisible());
    EXPECT_TRUE(mainhs->isVisible());
    EXPECT_EQ(mainhs->pos(), QPoint(40, 60));
    EXPECT_EQ(mainhs->size(), QSize(700, 500));
    EXPECT_EQ(app.records.windowGeometry.left, 600);
    EXPECT_EQ(app.records.windowGeometry.top, 900);
}

TEST_F(CodeQueryWindow, MaximisedWindowIsMirroredAndKeepsTheOthersGeometry)
{
    mainhs->move(100, 120);
    mainhs->resize(800, 560);
    mainhs->show();
    mainn->showFromAudit();
    mainn->showMaximized();
    QApplication::processEvents();
    QTest::keyClick(mainn->tree(), Qt::Key_Escape);  // Esc switches back
    QApplication::processEvents();
    EXPECT_TRUE(mainhs->isVisible());
    EXPECT_FALSE(mainn->isVisible());
    EXPECT_TRUE(mainhs->isMaximized());
    // The main window was not normal: its own place and size stay for its normal state.
    EXPECT_EQ(mainhs->normalGeometry().size(), QSize(800, 560));

    // Back again: both maximised, nothing to mirror; the code query window keeps its own.
    mainn->showFromAudit();
    EXPECT_TRUE(mainn->isMaximized());
    mainn->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(mainn->size(), QSize(800, 560));
}

}  // namespace

namespace {

// The window over the bundled tariff, as a broker types into it: each line once, and the
// heading the words lead to first.
TEST(CodeQueryWindowBundled, TypedWordsAndCodesFindTheirHeadingFirstEachLineOnce)
{
    zytest::TempFolder dir;
    ASSERT_TRUE(QFile::copy(zytest::BundledDatabase(), dir.file(QStringLiteral("Ftzy41.zyt"))));
    RecordingDesktop desktop;
    AppContext app;
    app.programFolder = dir.path() + QLatin1Char('/');
    app.desktop = &desktop;
    app.db.open(app.programFolder);
    app.records.windowGeometry = {1500, 1800, 13500, 9000};
    FrmMainhs mainhs(app);
    FrmMainn mainn(app);
    ProgramWindows wiring(app, &mainhs, &mainn);
    app.mainWindows = &wiring;
    mainn.load();
    mainn.show();
    const std::pair<const char*, const char*> cases[] = {
        {"咖啡", "0901"},   {"手機", "85171300"}, {"腳踏車", "8712"},         {"檯燈", "940521009"},
        {"紅酒", "220421"}, {"電視", "8528722"},  {"8471", "8471"},           {"8471.30", "847130"},
        {"bike", "8712"},   {"食糖", "1701"},     {"手提電腦", "8471309000"},
    };
    for (const auto& [text, first] : cases) {
        mainn.txtInput()->setText(QString::fromUtf8(text));
        QTest::keyClick(mainn.txtInput(), Qt::Key_Return);
        const QAbstractItemModel* m = mainn.grid()->model();
        QStringList codes;
        for (int r = 0; r < m->rowCount(); ++r)
            codes << m->data(m->index(r, 0)).toString() + m->data(m->index(r, 1)).toString();
        ASSERT_FALSE(codes.isEmpty()) << text;
        EXPECT_TRUE(codes.first().startsWith(QString::fromUtf8(first)))
            << text << ": " << codes.first().toStdString();
        EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size()) << text;
    }
    EXPECT_TRUE(desktop.messages.isEmpty());
}

}  // namespace
