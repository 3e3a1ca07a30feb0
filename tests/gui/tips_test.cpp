// The tip of the day and the about box: captions, the tip file cases, the start-up switch,
// the random choice, the about box's texts, keys, clicks and links, and the menu entries.

#include "core/recording_desktop.h"
#include "core/twips.h"
#include "program/audit_window_ui.h"
#include "program/main_program_ui.h"
#include "support/test_support.h"
#include "tips/about_dialog_ui.h"
#include "tips/tip_dialog_ui.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

using namespace zy;
using zytest::TempFolder;

namespace {

// A run context without a database: the dialogs need only the folder, the desktop and the
// per-user store.
class DialogRun : public ::testing::Test {
protected:
    DialogRun()
    {
        app.programFolder = dir.path() + QLatin1Char('/');
        app.desktop = &desktop;
        app.userSettings = UserSettings(dir.file(QStringLiteral("user.conf")));
        app.deployment.webSite = QStringLiteral("http://www.example.com.tw/");
        app.deployment.supportMail = QStringLiteral("help@example.com.tw");
        app.deployment.makerName = QStringLiteral("範例資訊有限公司");
        app.deployment.notice = QStringLiteral("本軟體僅供參考，以海關公告為準。");
    }

    QString storedSwitch() const { return app.userSettings.read(kShowTipsKey, QStringLiteral("absent")); }
    void writeTips(const QByteArray& bytes)
    {
        zytest::WriteBytes(dir.file(QStringLiteral("TIPOFDAY.TXT")), bytes);
    }

    std::unique_ptr<FrmTip> openTip()
    {
        auto tip = std::make_unique<FrmTip>(app);
        tip->load();
        tip->show();
        return tip;
    }

    int px(int twips) const { return TwipsToPixels(twips, desktop.dpi); }

    TempFolder dir;
    RecordingDesktop desktop;
    AppContext app;
};

using TipDialog = DialogRun;
using AboutBox = DialogRun;

TEST_F(TipDialog, CaptionsPlaceAndTheSwitchStoredAtLoad)
{
    app.userSettings.write(kShowTipsKey, QStringLiteral("0"));
    writeTips("甲\r\n");
    auto tip = openTip();
    EXPECT_EQ(tip->windowTitle(), QStringLiteral("每日一貼    "));
    EXPECT_EQ(tip->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("您知道嗎..."));
    EXPECT_EQ(tip->chkLoadTipsAtStartup()->text(), QStringLiteral("在啟動時顯示提示(&S)"));
    EXPECT_EQ(tip->cmdNextTip()->text(), QStringLiteral("下一貼(&N)"));
    EXPECT_EQ(tip->cmdOK()->text(), QStringLiteral("確定(&R)"));
    EXPECT_TRUE(tip->cmdOK()->isDefault());
    EXPECT_TRUE(tip->chkLoadTipsAtStartup()->isChecked());
    EXPECT_EQ(storedSwitch(), QStringLiteral("1"));  // ticking at load switches the start-up tip back on
    EXPECT_FALSE(tip->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(tip->size(), QSize(px(5685), px(3285)));
    EXPECT_EQ(tip->pos(), QPoint((desktop.screen.width() - tip->width()) / 2,
                                 (desktop.screen.height() - tip->height()) / 2));
    QWidget* picture = tip->findChild<QWidget*>(QStringLiteral("Picture1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(tip->lblTipText()->parentWidget(), picture);
    EXPECT_EQ(tip->lblTipText()->size(), QSize(px(4815), px(1515)));
    EXPECT_TRUE(tip->lblTipText()->wordWrap());
    EXPECT_EQ(tip->lblTipText()->text(), QStringLiteral("甲"));

    // Every control whole and inside its parent.
    for (QWidget* w : tip->findChildren<QWidget*>()) {
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->objectName().toStdString();
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
    }
}

TEST_F(TipDialog, CheckBoxStoresItsValue)
{
    auto tip = openTip();
    tip->chkLoadTipsAtStartup()->click();
    EXPECT_EQ(storedSwitch(), QStringLiteral("0"));
    EXPECT_FALSE(ShowTipsAtStartup(app.userSettings));
    tip->chkLoadTipsAtStartup()->click();
    EXPECT_EQ(storedSwitch(), QStringLiteral("1"));
}

TEST_F(TipDialog, TipFileCases)
{
    // Missing: the explanation; "next" changes nothing.
    {
        auto tip = openTip();
        const QString explanation = MissingTipFileText();
        EXPECT_EQ(tip->lblTipText()->text(), explanation);
        tip->cmdNextTip()->click();
        EXPECT_EQ(tip->lblTipText()->text(), explanation);
    }
    // Empty: nothing at all.
    {
        writeTips("");
        auto tip = openTip();
        EXPECT_EQ(tip->lblTipText()->text(), QString());
        tip->cmdNextTip()->click();
        EXPECT_EQ(tip->lblTipText()->text(), QString());
    }
    // One line: always that one.
    {
        writeTips("進口舊機電產品請看報告末尾的#2提示。\r\n");
        auto tip = openTip();
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(tip->lblTipText()->text(), QStringLiteral("進口舊機電產品請看報告末尾的#2提示。"));
            tip->cmdNextTip()->click();
        }
    }
    // An empty line is a tip and shows as an empty tip area; texts are shown as written.
    {
        writeTips("<免辦證明>\r\n\r\n");
        auto tip = openTip();
        EXPECT_EQ(tip->tips()->tipList(), QStringList({"<免辦證明>", ""}));
        QSet<QString> shown;
        for (int i = 0; i < 40; ++i) {
            tip->cmdNextTip()->click();
            shown << tip->lblTipText()->text();
        }
        EXPECT_EQ(shown, QSet<QString>({"<免辦證明>", ""}));
        EXPECT_EQ(tip->lblTipText()->textFormat(), Qt::PlainText);
    }
}

TEST_F(TipDialog, RandomChoiceSeededFromTheClockCoversEveryTip)
{
    writeTips("一\r\n二\r\n三\r\n四\r\n五\r\n");
    auto sequence = [this] {
        auto tip = openTip();
        QStringList shown{tip->lblTipText()->text()};
        for (int i = 0; i < 60; ++i) {
            tip->cmdNextTip()->click();
            shown << tip->lblTipText()->text();
        }
        return shown;
    };
    const QStringList first = sequence();
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()), QSet<QString>({"一", "二", "三", "四", "五"}));
    EXPECT_EQ(sequence(), first);  // the same clock, the same tips
    desktop.clock = desktop.clock.addSecs(1);
    EXPECT_NE(sequence(), first);
}

TEST_F(TipDialog, EnterClosesThroughOK)
{
    writeTips("甲\r\n乙\r\n");
    auto tip = openTip();
    QTest::keyClick(tip.get(), Qt::Key_Return);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->result(), QDialog::Accepted);
}

// The delivered tip file: enough tips, each one whole in the tip area.
TEST_F(TipDialog, DeliveredTipsFitTheTipArea)
{
    const QByteArray bytes = zytest::ReadBytes(QStringLiteral(ZY_SOURCE_DIR "/app/TIPOFDAY.TXT"));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));  // CR LF throughout
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList tips = DecodeTipLines(bytes);
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);  // valid UTF-8
    EXPECT_GE(tips.size(), 30);
    zytest::WriteBytes(dir.file(QStringLiteral("TIPOFDAY.TXT")), bytes);
    auto tip = openTip();
    QLabel* label = tip->lblTipText();
    for (const QString& t : tips) {
        EXPECT_FALSE(t.trimmed().isEmpty());
        label->setText(t);
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << t.toStdString();
    }
    EXPECT_EQ(QSet<QString>(tips.begin(), tips.end()).size(), tips.size());  // no tip twice
}

// The about box.

// The project version as the build file types it.
QString ProjectVersion()
{
    const QString cmake =
        QString::fromUtf8(zytest::ReadBytes(QStringLiteral(ZY_SOURCE_DIR "/CMakeLists.txt")));
    const auto m = QRegularExpression(QStringLiteral("project\\(zy2004 VERSION ([0-9.]+)")).match(cmake);
    return m.captured(1);
}

TEST_F(AboutBox, TextsLookAndVersion)
{
    FrmAbout about(app);
    about.load();
    about.show();
    auto label = [&](const char* name) { return about.findChild<QLabel*>(QLatin1String(name)); };
    EXPECT_EQ(label("Label4")->text(), QStringLiteral(" 稅 則 通 查 助 理 工 具"));
    EXPECT_EQ(label("lblDescription")->text(),
              QStringLiteral(
                  "本軟體集進出口稅則、外貿政策法、海關監管要求、出入境檢驗檢疫局監管要求、外商投資政策法規、"
                  "出口退稅於一體。志在幫助企業和外貿業務人員、報關人員方便、準確、快捷地通過商品編碼查詢,"
                  "進出口相關產品所需的證明、批件注意事項等，以減少進出口時間和費用!"));
    EXPECT_EQ(label("Label1")->text(), QStringLiteral("技術支援:"));
    EXPECT_EQ(label("Label2")->text(), QStringLiteral("http://www.example.com.tw/"));
    EXPECT_EQ(label("Label3")->text(), QStringLiteral("help@example.com.tw"));
    EXPECT_EQ(label("Label5")->text(), QStringLiteral("範例資訊有限公司"));
    EXPECT_EQ(label("lblDisclaimer")->text(), QStringLiteral("本軟體僅供參考，以海關公告為準。"));
    EXPECT_EQ(ProjectVersion(), QStringLiteral("1.1.369"));
    EXPECT_EQ(label("LVer")->text(), QStringLiteral("版本:") + ProjectVersion());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("謝謝！"));

    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.size(), QSize(px(6495), px(4470)));  // a line below the version for the edition
    EXPECT_EQ(about.pos(), QPoint((desktop.screen.width() - about.width()) / 2,
                                  (desktop.screen.height() - about.height()) / 2));
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(192, 255, 255));
    const QFont title = label("Label4")->font();
    EXPECT_EQ(title.families().first(), QStringLiteral("標楷體"));
    EXPECT_EQ(title.pointSizeF(), 24);
    EXPECT_EQ(label("Label4")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    for (const char* link : {"Label4", "Label2", "Label3"})
        EXPECT_EQ(label(link)->cursor().shape(), Qt::PointingHandCursor) << link;
    EXPECT_TRUE(label("Label2")->font().underline());
    EXPECT_EQ(label("Label2")->font().pointSizeF(), 12);
    for (QLabel* l : about.findChildren<QLabel*>()) {
        EXPECT_TRUE(about.rect().contains(l->geometry())) << l->objectName().toStdString();
        if (!l->wordWrap() && !l->text().isEmpty()) {
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
        }
    }
    QLabel* description = label("lblDescription");
    EXPECT_LE(description->heightForWidth(description->width()), description->height());
}

TEST_F(AboutBox, NamesTheTariffEditionOfTheDatabase)
{
    struct Case {
        std::optional<DatabaseStamp> stamp;
        const char* text;
    };
    const Case cases[] = {
        {DatabaseStamp{QStringLiteral("2026"), QStringLiteral("2026-12-17T22:05:09Z")},
         "稅則版本：2026 年版　資料庫建立於 2026-12-17"},
        {DatabaseStamp{QStringLiteral("2026"), QString()}, "稅則版本：2026 年版"},
        {DatabaseStamp{QStringLiteral("2026"), QStringLiteral("not a time")}, "稅則版本：2026 年版"},
        {DatabaseStamp{QString(), QStringLiteral("2026-12-17T22:05:09Z")},
         "稅則版本：未知　資料庫建立於 2026-12-17"},
        {std::nullopt, "稅則版本：未知"},
    };
    for (const Case& c : cases) EXPECT_EQ(FrmAbout::EditionText(c.stamp).toStdString(), c.text);

    // The box reads the program folder's database.
    zytest::BuildFixture(QStringLiteral("codequery"), dir.path());
    const std::optional<DatabaseStamp> stamp = ReadDatabaseStamp(dir.file(QStringLiteral("Ftzy41.zyt")));
    ASSERT_TRUE(stamp.has_value());
    FrmAbout about(app);
    about.load();
    about.show();
    QLabel* edition = about.findChild<QLabel*>(QStringLiteral("lEdition"));
    ASSERT_NE(edition, nullptr);
    EXPECT_EQ(edition->text(), FrmAbout::EditionText(stamp));
    EXPECT_TRUE(edition->text().contains(QStringLiteral("資料庫建立於"))) << edition->text().toStdString();
    EXPECT_TRUE(about.rect().contains(edition->geometry()));
    EXPECT_GE(edition->width(), edition->sizeHint().width());
}

TEST_F(AboutBox, EscOrABackgroundClickCloses)
{
    FrmAbout about(app);
    about.load();
    about.show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(&about, key);
    EXPECT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Rejected);
    about.show();
    // Clicks on labels that are no links do nothing, and do not reach the background.
    for (const char* name : {"Label1", "lblDescription", "Label5", "lblDisclaimer", "LVer"})
        QTest::mouseClick(about.findChild<QLabel*>(QLatin1String(name)), Qt::LeftButton);
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(px(60), px(4000)));
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(AboutBox, TitleAndWebAddressOpenTheSiteMailAddressOpensAMail)
{
    desktop.user = QStringLiteral("陳 小明&Co");
    FrmAbout about(app);
    about.load();
    about.show();
    for (const char* name : {"Label4", "Label2", "Label3"})
        QTest::mouseClick(about.findChild<QLabel*>(QLatin1String(name)), Qt::LeftButton);
    EXPECT_TRUE(about.isVisible());
    ASSERT_EQ(desktop.openedUrls.size(), 3);
    EXPECT_EQ(desktop.openedUrls[0], QStringLiteral("http://www.example.com.tw/"));
    EXPECT_EQ(desktop.openedUrls[1], QStringLiteral("http://www.example.com.tw/"));
    EXPECT_EQ(desktop.openedUrls[2],
              QStringLiteral("mailto:help@example.com.tw?subject=%E7%94%A8%E6%88%B6%EF%BC%9A"
                             "%E9%99%B3%20%E5%B0%8F%E6%98%8E%26Co"));
    EXPECT_EQ(QUrl(desktop.openedUrls[2]).query(QUrl::FullyDecoded),
              QStringLiteral("subject=用戶：陳 小明&Co"));

    // Without deployment addresses there is nothing to open.
    app.deployment.webSite.clear();
    app.deployment.supportMail.clear();
    for (const char* name : {"Label4", "Label2", "Label3"})
        QTest::mouseClick(about.findChild<QLabel*>(QLatin1String(name)), Qt::LeftButton);
    EXPECT_EQ(desktop.openedUrls.size(), 3);
}

// Start-up and the menu entries, with the program's own start.

void MakeProgramFolder(const TempFolder& dir)
{
    zytest::BuildFixture(QStringLiteral("access"), dir.path());
    for (const char* f : {"input.xls", "input.dat", "output.dat"})
        zytest::WriteBytes(dir.file(QLatin1String(f)), "x");
    zytest::WriteBytes(dir.file(QStringLiteral("TIPOFDAY.TXT")), "按F1開啟說明。\r\n");
}

FrmTip* OpenTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<FrmTip*>(w); tip && tip->isVisible()) return tip;
    return nullptr;
}

TEST(TipAtStartup, ShownAfterTheMainWindowUnlessSwitchedOff)
{
    for (const char* stored : {"", "1", "0"}) {
        TempFolder dir;
        MakeProgramFolder(dir);
        const UserSettings user(dir.file(QStringLiteral("user.conf")));
        if (*stored) user.write(kShowTipsKey, QLatin1String(stored));
        RecordingDesktop desktop;
        MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
        ASSERT_TRUE(program.start());
        FrmTip* tip = OpenTip();
        if (QByteArray(stored) == "0") {
            EXPECT_EQ(tip, nullptr);
            continue;
        }
        ASSERT_NE(tip, nullptr) << stored;
        EXPECT_FALSE(tip->isModal());
        EXPECT_TRUE(program.auditWindow()->isVisible());
        EXPECT_EQ(tip->parentWidget(), program.auditWindow());
        EXPECT_EQ(tip->lblTipText()->text(), QStringLiteral("按F1開啟說明。"));
        EXPECT_EQ(user.read(kShowTipsKey, QString()), QStringLiteral("1"));
        // Switched off and closed: gone, and the next start shows none.
        tip->chkLoadTipsAtStartup()->click();
        QPointer<FrmTip> watch(tip);
        tip->cmdOK()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }));
        EXPECT_FALSE(ShowTipsAtStartup(user));
    }
}

// Runs `check` on the modal dialog the action opens, then closes that dialog.
template <typename Dialog>
void OnModal(QAction* action, const std::function<void(Dialog*)>& check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = true;
        check(d);
        d->done(QDialog::Accepted);
    });
    action->trigger();
    EXPECT_TRUE(seen);
}

TEST(TipAndAboutMenu, EntriesOpenTheirDialogsModally)
{
    TempFolder dir;
    MakeProgramFolder(dir);
    UserSettings(dir.file(QStringLiteral("user.conf"))).write(kShowTipsKey, QStringLiteral("0"));
    RecordingDesktop desktop;
    MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(program.start());
    QMenu* menu = program.auditWindow()->popupMenu();
    OnModal<FrmTip>(menu->findChild<QAction*>(QStringLiteral("tip")), [](FrmTip* tip) {
        EXPECT_TRUE(tip->isModal());
        EXPECT_EQ(tip->lblTipText()->text(), QStringLiteral("按F1開啟說明。"));
        EXPECT_TRUE(tip->chkLoadTipsAtStartup()->isChecked());
    });
    EXPECT_TRUE(ShowTipsAtStartup(program.context().userSettings));  // the menu switched it back on
    OnModal<FrmAbout>(menu->findChild<QAction*>(QStringLiteral("about")), [](FrmAbout* about) {
        EXPECT_TRUE(about->isModal());
        EXPECT_TRUE(about->windowFlags() & Qt::FramelessWindowHint);
    });
}

}  // namespace
