// The settings dialog (fonts, colours, defaults, backup and restore) and its folder chooser.

#include "codequery/code_query_window_ui.h"
#include "core/settings_file.h"
#include "core/twips.h"
#include "program/audit_window_ui.h"
#include "program/program_windows_ui.h"
#include "settings/folder_chooser_ui.h"
#include "settings/options_dialog_ui.h"
#include "widgets/link_label_ui.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace zy;
using zytest::ReadBytes;
using zytest::TempFolder;
using zytest::WriteBytes;

namespace {

const QString kTitle = QStringLiteral("稅則通查助理工具2004");

void MoveOver(QWidget* w)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

class SettingsDialogTest : public ::testing::Test {
protected:
    SettingsDialogTest()
    {
        mainhs = std::make_unique<FrmMainhs>(run.app);
        mainn = std::make_unique<FrmMainn>(run.app);
        wiring = std::make_unique<ProgramWindows>(run.app, mainhs.get(), mainn.get());
        run.app.mainWindows = wiring.get();
        mainhs->load();
        mainhs->applyDisplaySettings();
        mainn->applyDisplaySettings();
        mainhs->show();
    }

    QString ini() const { return run.app.programFolder + QStringLiteral("zy2004.ini"); }
    QString setting(const char* section, const char* key) const
    {
        return ReadSetting(run.app.programFolder, QLatin1String(section), QLatin1String(key),
                           QStringLiteral("-"));
    }

    FrmOption& open()
    {
        dialog = std::make_unique<FrmOption>(run.app, mainhs.get());
        dialog->load();
        dialog->show();
        return *dialog;
    }

    template <typename T>
    T* child(const char* name) const
    {
        T* w = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* apply() const { return child<QPushButton>("Cmdapply"); }

    zytest::WindowRun run;
    std::unique_ptr<FrmMainhs> mainhs;
    std::unique_ptr<FrmMainn> mainn;
    std::unique_ptr<ProgramWindows> wiring;
    std::unique_ptr<FrmOption> dialog;
};

TEST_F(SettingsDialogTest, OpensWithTheDefaultsWhenThereIsNoSettingsFile)
{
    FrmOption& d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("參數設置"));
    EXPECT_FALSE(apply()->isEnabled());
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QStringList faces = {"新細明體", "細明體",      "華文新魏", "明細體",         "標準體",
                               "華文行楷", "Arial Black", "Arial",    "Times New Roman"};
    const char* frames[] = {"Frame1", "Frame2", "Frame3"};
    const char* captions[] = {"編碼字體", "表格字體", "文本字體"};
    const char* faceBoxes[] = {"Hf", "Tf", "txTf"};
    const char* sizeBoxes[] = {"Hsize", "tSize", "Txtsize"};
    const char* bold[] = {"Hb", "tB", "txtB"};
    const char* italic[] = {"Hi", "Ti", "txtI"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(child<QGroupBox>(frames[i])->title(), QString::fromUtf8(captions[i]));
        auto* face = child<QComboBox>(faceBoxes[i]);
        EXPECT_EQ(zytest::Items(face), faces);
        EXPECT_TRUE(face->isEditable());
        EXPECT_EQ(face->currentText(), QStringLiteral("標準體"));
        EXPECT_EQ(child<QLineEdit>(sizeBoxes[i])->text(), QStringLiteral("12"));
        EXPECT_FALSE(child<QCheckBox>(bold[i])->isChecked());
        EXPECT_FALSE(child<QCheckBox>(italic[i])->isChecked());
        EXPECT_EQ(child<QCheckBox>(bold[i])->text(), QStringLiteral("粗體"));
        EXPECT_EQ(child<QCheckBox>(italic[i])->text(), QStringLiteral("斜體"));
    }
    // Read again for the run, 12 points for the text too (start-up reads 10).
    EXPECT_EQ(run.app.records.displaySettings.text.size, 12);
    EXPECT_EQ(run.app.records.displaySettings.text.face, QStringLiteral("標準體"));
    for (const char* name : {"hsColor", "tcoLor", "txtColor1"})
        EXPECT_EQ(child<LinkLabel>(name)->text(), QStringLiteral("顏色設置"));
    EXPECT_EQ(child<LinkLabel>("cmdBack")->text(), QStringLiteral("備份資料庫"));
    EXPECT_EQ(child<LinkLabel>("cmdStore")->text(), QStringLiteral("恢復資料庫"));
    EXPECT_EQ(child<LinkLabel>("Cmdmr")->text(), QStringLiteral("恢復默認設置"));
    EXPECT_EQ(apply()->text(), QStringLiteral("應 用(&A)"));
    EXPECT_EQ(child<QPushButton>("CmdCancel")->text(), QStringLiteral("取 消(&E)"));
    EXPECT_EQ(child<QPushButton>("Cmdok")->text(), QStringLiteral("確 定(&R)"));
    EXPECT_TRUE(child<QPushButton>("Cmdok")->isDefault());
    EXPECT_FALSE(QFile::exists(ini()));
}

TEST_F(SettingsDialogTest, EveryKindOfEditEnablesApplyAndApplyDisablesIt)
{
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"typing a face", [this] { QTest::keyClicks(child<QComboBox>("Tf")->lineEdit(), "X"); }},
        {"choosing a face",
         [this] {
             auto* box = child<QComboBox>("Hf");
             box->setCurrentIndex(box->findText(QStringLiteral("Arial")));
         }},
        {"typing a size", [this] { QTest::keyClicks(child<QLineEdit>("Txtsize"), "4"); }},
        {"bold", [this] { QTest::mouseClick(child<QCheckBox>("tB"), Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"italic", [this] { QTest::mouseClick(child<QCheckBox>("txtI"), Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        ASSERT_FALSE(apply()->isEnabled());
        c.edit();
        EXPECT_TRUE(apply()->isEnabled());
        apply()->click();
        EXPECT_FALSE(apply()->isEnabled());
        EXPECT_TRUE(dialog->isVisible());  // Apply keeps the dialog open
    }
    EXPECT_EQ(setting("tablefont", "Fontname"), QStringLiteral("標準體X"));
    EXPECT_EQ(setting("hfont", "Fontname"), QStringLiteral("Arial"));
    EXPECT_EQ(setting("TXTfont", "Fontsize"), QStringLiteral("124"));
    EXPECT_EQ(setting("tablefont", "Fontbold"), QStringLiteral("1"));
    EXPECT_EQ(setting("TXTfont", "Fontitalic"), QStringLiteral("1"));
}

TEST_F(SettingsDialogTest, ApplyReachesEveryPlaceAndTheTreeKeepsItsFace)
{
    const QString treeFace = mainn->tree()->font().family();
    ASSERT_NE(treeFace, QStringLiteral("Arial"));
    FrmOption& d = open();
    child<QComboBox>("txTf")->setEditText(QStringLiteral("Arial"));
    child<QLineEdit>("Txtsize")->setText(QStringLiteral("15"));
    child<QCheckBox>("txtB")->setChecked(true);
    child<QComboBox>("Tf")->setEditText(QStringLiteral("Times New Roman"));
    child<QLineEdit>("tSize")->setText(QStringLiteral("9"));
    child<QCheckBox>("Ti")->setChecked(true);
    child<QComboBox>("Hf")->setEditText(QStringLiteral("Arial Black"));
    child<QLineEdit>("Hsize")->setText(QStringLiteral("13"));
    run.desktop.colorAnswers << std::optional<std::uint32_t>(0x0000FF)
                             << std::optional<std::uint32_t>(0xFF0000)
                             << std::optional<std::uint32_t>(0x008000);
    d.chooseColor(FrmOption::Text);
    d.chooseColor(FrmOption::Table);
    d.chooseColor(FrmOption::Code);
    d.apply();

    for (QPlainTextEdit* box : {mainhs->txtView(), mainn->txtView()}) {
        EXPECT_EQ(box->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(box->font().pointSize(), 15);
        EXPECT_TRUE(box->font().bold());
        EXPECT_FALSE(box->font().italic());
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 0));  // red in the low byte
    }
    const QFont tree = mainn->tree()->font();
    EXPECT_EQ(tree.family(), treeFace);
    EXPECT_EQ(tree.pointSize(), 15);
    EXPECT_TRUE(tree.bold());
    EXPECT_EQ(mainn->grid()->font().family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(mainn->grid()->font().pointSize(), 9);
    EXPECT_TRUE(mainn->grid()->font().italic());
    EXPECT_EQ(mainn->grid()->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(mainhs->list1()->font().family(), QStringLiteral("Arial Black"));
    EXPECT_EQ(mainhs->list1()->font().pointSize(), 13);
    EXPECT_EQ(mainhs->list1()->palette().color(QPalette::Text), QColor(0, 128, 0));

    EXPECT_EQ(
        ReadBytes(ini()),
        QByteArray(
            "[TXTfont]\r\nFontname=Arial\r\nFontsize=15\r\nFontbold=1\r\nFontitalic=0\r\ntxtcolor=255\r\n"
            "[tablefont]\r\nFontname=Times New Roman\r\nFontsize=9\r\nFontbold=0\r\nFontitalic=1\r\n"
            "t1color=16711680\r\n"
            "[hfont]\r\nFontname=Arial Black\r\nFontsize=13\r\nFontbold=0\r\nFontitalic=0\r\n"
            "hcolor=32768\r\n"));
}

TEST_F(SettingsDialogTest, ASizeThatIsNoNumberKeepsThePreviousSizeOnOk)
{
    FrmOption& d = open();
    child<QLineEdit>("Txtsize")->setText(QStringLiteral("abc"));
    child<QLineEdit>("tSize")->setText(QStringLiteral("16"));
    QTest::keyClick(child<QLineEdit>("tSize"), Qt::Key_Return);  // Enter is OK
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(run.app.records.displaySettings.text.size, 12);
    EXPECT_EQ(run.app.records.displaySettings.table.size, 16);
    EXPECT_EQ(setting("TXTfont", "Fontsize"), QStringLiteral("12"));
    EXPECT_EQ(setting("tablefont", "Fontsize"), QStringLiteral("16"));
    EXPECT_EQ(mainn->grid()->font().pointSize(), 16);
}

TEST_F(SettingsDialogTest, EnterInAFaceListIsOk)
{
    FrmOption& d = open();
    auto* face = child<QComboBox>("txTf");
    face->lineEdit()->selectAll();
    QTest::keyClicks(face->lineEdit(), "Arial");
    QTest::keyClick(face->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(face->count(), 9);  // the typed name is not added to the list
    EXPECT_EQ(setting("TXTfont", "Fontname"), QStringLiteral("Arial"));
}

TEST_F(SettingsDialogTest, TabShiftTabAndEnterInAFaceListKeepTheFaceAndAreOk)
{
    // Into the list with Tab or Shift+Tab selects its text whole; Enter keeps that face (not
    // the first one offered) and is OK.
    const std::pair<const char*, const char*> lists[] = {
        {"Hf", "hfont"}, {"Tf", "tablefont"}, {"txTf", "TXTfont"}};
    for (const auto& [name, section] : lists) {
        for (const Qt::Key into : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(std::string(name) + (into == Qt::Key_Tab ? " Tab" : " Shift+Tab"));
            FrmOption& d = open();
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            auto* face = child<QComboBox>(name);
            const QString shown = face->currentText();
            ASSERT_EQ(shown, QStringLiteral("標準體"));
            ASSERT_NE(face->itemText(0), shown);
            // Out of the list and back into it.
            face->setFocus();
            QTest::keyClick(QApplication::focusWidget(), into == Qt::Key_Tab ? Qt::Key_Backtab : Qt::Key_Tab);
            ASSERT_FALSE(face->lineEdit()->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), into);
            ASSERT_TRUE(face->lineEdit()->hasFocus());
            ASSERT_EQ(face->lineEdit()->selectedText(), shown);
            QTest::keyClick(face->lineEdit(), Qt::Key_Return);
            EXPECT_EQ(face->currentText(), shown);
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(setting(section, "Fontname"), shown);
            dialog.reset();
            QFile::remove(ini());
        }
    }
}

TEST_F(SettingsDialogTest, CancelEscAndTheCloseBoxNeitherApplyNorWrite)
{
    for (int way = 0; way < 3; ++way) {
        FrmOption& d = open();
        child<QLineEdit>("Txtsize")->setText(QStringLiteral("20"));
        if (way == 0)
            child<QPushButton>("CmdCancel")->click();
        else if (way == 1)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        EXPECT_EQ(d.result(), QDialog::Rejected) << way;
        EXPECT_FALSE(d.isVisible()) << way;
    }
    EXPECT_FALSE(QFile::exists(ini()));
    EXPECT_NE(mainhs->txtView()->font().pointSize(), 20);
}

TEST_F(SettingsDialogTest, ColourLinksTakeTheChosenColourAtOnce)
{
    FrmOption& d = open();
    run.desktop.colorAnswers << std::nullopt;  // cancelled
    QTest::mouseClick(child<LinkLabel>("hsColor"), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(run.app.records.displaySettings.list.color, 0u);
    EXPECT_FALSE(apply()->isEnabled());
    run.desktop.colorAnswers << std::optional<std::uint32_t>(0x00FF00);
    QTest::mouseClick(child<LinkLabel>("hsColor"), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(run.app.records.displaySettings.list.color, 0x00FF00u);
    EXPECT_TRUE(apply()->isEnabled());
    EXPECT_FALSE(QFile::exists(ini()));  // written only by Apply, OK or the defaults
    d.cancel();
    EXPECT_EQ(run.app.records.displaySettings.list.color, 0x00FF00u);  // stays for the run
}

TEST_F(SettingsDialogTest, LinkLabelsHoverAndReturnToPlainOverBackgroundAndFrames)
{
    FrmOption& d = open();
    const char* links[] = {"hsColor", "tcoLor", "txtColor1", "cmdBack", "cmdStore", "Cmdmr"};
    for (const char* name : links) {
        auto* link = child<LinkLabel>(name);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    for (QWidget* plainArea : std::initializer_list<QWidget*>{
             &d, child<QGroupBox>("Frame1"), child<QGroupBox>("Frame2"), child<QGroupBox>("Frame3")}) {
        for (const char* name : links) MoveOver(child<LinkLabel>(name));
        for (const char* name : links) {
            EXPECT_TRUE(child<LinkLabel>(name)->font().bold());
            EXPECT_TRUE(child<LinkLabel>(name)->font().underline());
        }
        MoveOver(plainArea);
        for (const char* name : links) {
            EXPECT_FALSE(child<LinkLabel>(name)->font().bold()) << plainArea->objectName().toStdString();
            EXPECT_FALSE(child<LinkLabel>(name)->font().underline());
        }
    }
}

TEST_F(SettingsDialogTest, RestoreDefaultsSetsWritesPlacesAndTellsTheUser)
{
    WriteBytes(ini(),
               "[TXTfont]\r\nFontname=Arial\r\nFontsize=20\r\nFontbold=1\r\ntxtcolor=255\r\n"
               "[hfont]\r\nFontsize=8\r\n");
    WriteBytes(run.app.programFolder + QStringLiteral("input.dat"), "empty template");
    WriteBytes(run.app.programFolder + QStringLiteral("input.xls"), "filled in");
    struct Case {
        QSize screen;
        QPoint place;
    };
    // 96 dpi: 15 twips a pixel. The window is 10000 x 7200 twips = 667 x 480 pixels.
    const Case cases[] = {
        {QSize(1920, 1080), QPoint(TwipsToPixels(9400, 96), TwipsToPixels(4500, 96))},
        {QSize(640, 480), QPoint(0, 0)},
        {QSize(800, 470), QPoint(TwipsToPixels(1000, 96), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width());
        run.desktop.screen = c.screen;
        run.desktop.messages.clear();
        mainhs->resize(300, 200);
        mainhs->move(5, 5);
        FrmOption& d = open();
        child<QLineEdit>("Hsize")->setText(QStringLiteral("30"));
        QTest::mouseClick(child<LinkLabel>("Cmdmr"), Qt::LeftButton, {}, QPoint(3, 3));

        EXPECT_EQ(child<QLineEdit>("Hsize")->text(), QStringLiteral("11"));
        EXPECT_EQ(child<QLineEdit>("tSize")->text(), QStringLiteral("12"));
        EXPECT_EQ(child<QLineEdit>("Txtsize")->text(), QStringLiteral("12"));
        EXPECT_FALSE(child<QCheckBox>("txtB")->isChecked());
        EXPECT_EQ(child<QComboBox>("txTf")->currentText(), QStringLiteral("標準體"));
        EXPECT_EQ(
            ReadBytes(ini()),
            QByteArray(
                "[TXTfont]\r\nFontname=標準體\r\nFontsize=12\r\nFontbold=0\r\ntxtcolor=0\r\nFontitalic=0\r\n"
                "[hfont]\r\nFontsize=11\r\nFontname=標準體\r\nFontbold=0\r\nFontitalic=0\r\nhcolor=0\r\n"
                "[tablefont]\r\nFontname=標準體\r\nFontsize=12\r\nFontbold=0\r\nFontitalic=0\r\n"
                "t1color=0\r\n"));
        EXPECT_EQ(mainhs->txtView()->font().pointSize(), 12);
        EXPECT_EQ(mainhs->list1()->font().pointSize(), 11);
        EXPECT_EQ(mainhs->size(), QSize(TwipsToPixels(10000, 96), TwipsToPixels(7200, 96)));
        EXPECT_EQ(mainhs->pos(), c.place);
        EXPECT_EQ(ReadBytes(run.app.programFolder + QStringLiteral("input.xls")), "empty template");
        ASSERT_EQ(run.desktop.messages.size(), 1);
        EXPECT_EQ(run.desktop.messages[0].title, kTitle);
        EXPECT_EQ(run.desktop.messages[0].text, QStringLiteral("參數已恢復預設值"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(apply()->isEnabled());  // everything is applied and written
        WriteBytes(run.app.programFolder + QStringLiteral("input.xls"), "filled in");
    }
}

TEST_F(SettingsDialogTest, RestoreDefaultsLeavesAMaximisedWindowWhereItIs)
{
    mainhs->showMaximized();
    const QSize size = mainhs->size();
    open();
    QTest::mouseClick(child<LinkLabel>("Cmdmr"), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(mainhs->size(), size);
    EXPECT_EQ(run.app.records.displaySettings.list.size, 11);
}

TEST_F(SettingsDialogTest, BackupThenRestoreThroughTheDialog)
{
    const QString folder = run.app.programFolder;
    for (const char* name : {"input.dat", "output.dat", "outputE.dat"})
        WriteBytes(folder + QLatin1String(name), QByteArray(name) + " before");
    WriteBytes(ini(), "[RESult]\r\no=日本\r\n");
    TempFolder target;
    FrmOption& d = open();

    d.chooseFolder = [] { return QString(); };  // cancelled: no message
    QTest::mouseClick(child<LinkLabel>("cmdBack"), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(child<LinkLabel>("cmdStore"), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(run.desktop.messages.isEmpty());

    d.chooseFolder = [&] { return target.path() + QLatin1Char('/'); };
    QTest::mouseClick(child<LinkLabel>("cmdBack"), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].text, QStringLiteral("備份成功!"));
    EXPECT_EQ(ReadBytes(target.file(QStringLiteral("comfitess.bak"))),
              ReadBytes(folder + QStringLiteral("Ftzy41.zyt")));
    EXPECT_EQ(ReadBytes(target.file(QStringLiteral("outpute.bak"))), "outputE.dat before");

    // The backup's settings differ from the current ones; the program's files change meanwhile.
    WriteBytes(target.file(QStringLiteral("zy2004.bak")), "[TXTfont]\r\nFontsize=16\r\n");
    WriteBytes(folder + QStringLiteral("output.dat"), "output.dat changed");
    run.app.records.auditChoices.origin = QStringLiteral("德國");
    bool ended = false;
    run.app.endProgram = [&] { ended = true; };
    QTest::mouseClick(child<LinkLabel>("cmdStore"), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(ended);
    EXPECT_FALSE(run.app.db.isOpen());
    EXPECT_EQ(run.desktop.startedPrograms, QStringList({"rezy"}));
    ASSERT_EQ(run.desktop.messages.size(), 2);
    EXPECT_TRUE(run.desktop.messages[1].text.startsWith(QStringLiteral("資料庫恢復成功！原文件已備份到")));
    const QStringList safety = QDir(folder).entryList({QStringLiteral("back*")}, QDir::Dirs);
    ASSERT_EQ(safety.size(), 1);
    // The safety copy has the state saved just before: the audit window's choices.
    const QString kept = QDir(folder).filePath(safety[0]);
    EXPECT_EQ(ReadSetting(kept, QStringLiteral("RESult"), QStringLiteral("o"), QString()),
              QString());  // not the ini
    const QByteArray keptIni = ReadBytes(QDir(kept).filePath(QStringLiteral("zy2004.bak")));
    EXPECT_TRUE(keptIni.contains("o=德國\r\n")) << keptIni.toStdString();
    EXPECT_TRUE(keptIni.contains("[Form]\r\nleft=")) << keptIni.toStdString();
    EXPECT_EQ(ReadBytes(QDir(kept).filePath(QStringLiteral("output.bak"))), "output.dat changed");
    EXPECT_EQ(ReadBytes(folder + QStringLiteral("output.dat")), "output.dat before");
    EXPECT_EQ(ReadBytes(ini()), "[TXTfont]\r\nFontsize=16\r\n");
}

TEST_F(SettingsDialogTest, TheMenuEntryOpensTheDialogModally)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QStringLiteral("FrmOption"));
        EXPECT_EQ(w->parentWidget(), mainhs.get());
        seen = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QAction* entry = mainhs->popupMenu()->findChild<QAction*>(QStringLiteral("setOption"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The folder chooser.

class FolderChooserTest : public ::testing::Test {
protected:
    FolderChooserTest()
    {
        WriteBytes(dir.file(QStringLiteral("b.txt")), "b");
        WriteBytes(dir.file(QStringLiteral("A.txt")), "a");
        WriteBytes(dir.file(QStringLiteral(".hidden")), "h");
        for (const char* sub : {"y", "X", ".git", ".secret/inner"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
    }

    QString start() const { return QDir(dir.path()).canonicalPath(); }

    static QStringList Children(const QTreeWidgetItem* item)
    {
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
        return names;
    }

    static QStringList Files(const QListWidget* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        return names;
    }

    TempFolder dir;
    RecordingDesktop desktop;
};

TEST_F(FolderChooserTest, StartsAtTheFolderWithItsSubfoldersFilesAndPlaces)
{
    FrmSave d(desktop, nullptr, start());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("備份路徑"));
    EXPECT_EQ(d.folder(), start());
    EXPECT_EQ(d.backupFolder(), QString());  // no move yet
    QTreeWidgetItem* current = d.dir1()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->isExpanded());
    EXPECT_EQ(Children(current), QStringList({"X", "y"}));  // hidden folders left out, names in order
    EXPECT_EQ(Files(d.file1()), QStringList({"A.txt", "b.txt"}));
    // Every folder above it is open down to it, from the root.
    int depth = 0;
    for (QTreeWidgetItem* p = current->parent(); p; p = p->parent(), ++depth) EXPECT_TRUE(p->isExpanded());
    EXPECT_EQ(depth, start().count(QLatin1Char('/')));
    EXPECT_EQ(d.dir1()->topLevelItem(0)->text(0), QStringLiteral("/"));
    // Places: home and the root at least, with their paths.
    QStringList places;
    for (int i = 0; i < d.drive1()->count(); ++i) places << d.drive1()->itemData(i).toString();
    EXPECT_EQ(places.value(0), QDir::homePath());
    EXPECT_TRUE(places.contains(QStringLiteral("/")));
    for (const char* name : {"OKButton", "CancelButton", "CmDMake"})
        EXPECT_NE(d.findChild<QPushButton*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("CmDMake"))->text(), QStringLiteral("新建(&N)"));
    EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("OKButton"))->text(), QStringLiteral("確定(&R)"));
    EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("CancelButton"))->text(), QStringLiteral("取消(&E)"));
}

TEST_F(FolderChooserTest, AnswersOfOkCancelEscAndTheCloseBox)
{
    struct Case {
        const char* what;
        bool move;  // to the sub-folder "X" first
        std::function<void(FrmSave&)> end;
        const char* answer;  // relative to the start folder, "" for none
    };
    const Case cases[] = {
        {"OK where it started", false, [](FrmSave& d) { d.findChild<QPushButton*>("OKButton")->click(); },
         "/"},
        {"OK after a move", true, [](FrmSave& d) { d.findChild<QPushButton*>("OKButton")->click(); }, "/X/"},
        {"Enter", true, [](FrmSave& d) { QTest::keyClick(d.dir1(), Qt::Key_Return); }, "/X/"},
        {"Cancel", true, [](FrmSave& d) { d.findChild<QPushButton*>("CancelButton")->click(); }, ""},
        {"Esc", true, [](FrmSave& d) { QTest::keyClick(&d, Qt::Key_Escape); }, ""},
        {"close box after a move", true, [](FrmSave& d) { d.close(); }, "/X/"},
        {"close box without a move", false, [](FrmSave& d) { d.close(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrmSave d(desktop, nullptr, start());
        d.show();
        if (c.move) {
            QTreeWidgetItem* x = d.dir1()->currentItem()->child(0);
            d.dir1()->setCurrentItem(x);  // as a click on it
            EXPECT_EQ(Files(d.file1()), QStringList());
        }
        c.end(d);
        EXPECT_FALSE(d.isVisible());
        const QString expected = *c.answer ? start() + QLatin1String(c.answer) : QString();
        EXPECT_EQ(d.backupFolder(), expected);
    }
}

TEST_F(FolderChooserTest, NewFolderLosesItsBackslashesAndBecomesTheChosenOne)
{
    FrmSave d(desktop, nullptr, start());
    desktop.inputAnswers << std::optional<QString>(QStringLiteral("my\\back\\up")) << std::nullopt
                         << std::optional<QString>(QStringLiteral("\\/"))
                         << std::optional<QString>(QStringLiteral("dup"));
    d.makeFolder();
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("mybackup"))).isDir());
    EXPECT_EQ(d.folder(), start() + QStringLiteral("/mybackup"));
    EXPECT_EQ(d.backupFolder(), start() + QStringLiteral("/mybackup/"));
    EXPECT_EQ(Children(d.dir1()->currentItem()->parent()), QStringList({"mybackup", "X", "y"}));
    // Cancelled, nothing left of the name, an existing folder: the tree stays where it is.
    QDir(dir.path()).mkpath(QStringLiteral("mybackup/dup"));
    for (int i = 0; i < 3; ++i) {
        d.makeFolder();
        EXPECT_EQ(d.folder(), start() + QStringLiteral("/mybackup"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_EQ(QDir(dir.file(QStringLiteral("mybackup"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"dup"}));
}

TEST_F(FolderChooserTest, PlacesAndHiddenFoldersOnTheWay)
{
    const QString inner = start() + QStringLiteral("/.secret/inner");
    FrmSave d(desktop, nullptr, inner);
    EXPECT_EQ(d.folder(), inner);  // shown although its parent is hidden
    EXPECT_EQ(d.dir1()->currentItem()->parent()->text(0), QStringLiteral(".secret"));
    const int root = d.drive1()->findData(QStringLiteral("/"));
    ASSERT_GE(root, 0);
    emit d.drive1()->activated(root);
    EXPECT_EQ(d.folder(), QStringLiteral("/"));
    EXPECT_EQ(d.backupFolder(), QStringLiteral("/"));
    d.moveTo(start() + QStringLiteral("/no such folder"));
    EXPECT_EQ(d.folder(), QStringLiteral("/"));
}

}  // namespace
