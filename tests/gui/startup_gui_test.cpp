#include "core/main_ui.h"
#include "core/recording_desktop.h"
#include "core/startup.h"
#include "restart_window.h"
#include "support/test_support.h"
#include "windows/frm_mainhs_ui.h"
#include "windows/frm_result_ui.h"
#include "codequery/frm_mainn_ui.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zy;
using zytest::TempFolder;

namespace {

// A program folder with the required files and the fixture database.
void MakeProgramFolder(const TempFolder& dir)
{
    zytest::BuildFixture(QStringLiteral("access"), dir.path());
    for (const char* f : {"input.xls", "input.dat", "output.dat"})
        zytest::WriteBytes(dir.file(QLatin1String(f)), "x");
}

TEST(MainStartup, MissingFileShowsOneMessageAndEnds)
{
    TempFolder dir;
    MakeProgramFolder(dir);
    QFile::remove(dir.file(QStringLiteral("output.dat")));
    QFile::remove(dir.file(QStringLiteral("input.dat")));
    RecordingDesktop desktop;
    MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
    EXPECT_FALSE(program.start());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("稅則通查助理工具2004"));
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("找不到程式必須的input.dat文件"));
    EXPECT_EQ(program.context().mainhs, nullptr);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("zy2004.ini"))));  // nothing saved
}

TEST(MainStartup, LoadsBothWindowsReadyAndAtTheRememberedPlace)
{
    TempFolder dir;
    MakeProgramFolder(dir);
    zytest::WriteBytes(dir.file(QStringLiteral("zy2004.ini")),
                       "[Form]\r\nleft=-15\r\ntop=300\r\nwide=9000\r\nheight=6000\r\n[RESult]\r\no=中國香港\r\n");
    RecordingDesktop desktop;
    MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(program.start());
    AppContext& app = program.context();
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(app.records.windowGeometry.left, 0);
    EXPECT_EQ(app.records.windowGeometry.top, 300);
    EXPECT_EQ(app.records.windowGeometry.width, 9000);
    EXPECT_EQ(app.records.auditChoices.origin, QStringLiteral("中國香港"));
    ASSERT_NE(app.mainhs, nullptr);
    ASSERT_NE(app.mainn, nullptr);
    EXPECT_TRUE(app.mainhs->isVisible());
    EXPECT_FALSE(app.mainn->isVisible());
    EXPECT_EQ(app.mainhs->statusPanel(0)->text(), QStringLiteral("Ready..."));
    EXPECT_EQ(app.mainn->statusPanel(0)->text(), QStringLiteral("Ready..."));
    EXPECT_EQ(app.categoryList.rowCount(), 2);
    EXPECT_EQ(app.records.displaySettings.text.size, 10);

    // Closing the code query window ends the run through the audit window's unload handler.
    bool ended = false;
    app.endProgram = [&] { ended = true; };
    app.mainn->close();
    EXPECT_TRUE(ended);
    const QByteArray ini = zytest::ReadBytes(dir.file(QStringLiteral("zy2004.ini")));
    EXPECT_TRUE(ini.contains("[RESult]\r\no=中國香港\r\nIE=True\r\nnew=True\r\nt=0110一般貿易\r\ndq=True\r\n"))
        << ini.toStdString();
    EXPECT_FALSE(app.db.isOpen());
}

TEST(MainStartup, ChoiceMadeInTheResultWindowIsSavedAndShownNextTime)
{
    TempFolder dir;
    MakeProgramFolder(dir);
    {
        RecordingDesktop desktop;
        MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
        ASSERT_TRUE(program.start());
        AppContext& app = program.context();
        app.records.codeToAudit = QStringLiteral("01012100");
        Frmresult result(app, app.mainn);
        result.load();
        result.choiceControls().exporting->click();
        ChoiceBox* origin = result.choiceControls().txtOrigal;
        const int japan = origin->findText(QStringLiteral("中國香港"));
        ASSERT_GE(japan, 0);
        origin->setCurrentIndex(japan);
        emit origin->activated(japan);
        result.close();
        app.endProgram = [] {};
        app.mainhs->close();
    }
    RecordingDesktop desktop;
    MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(program.start());
    AppContext& app = program.context();
    EXPECT_FALSE(app.records.auditChoices.importing);
    EXPECT_EQ(app.records.auditChoices.origin, QStringLiteral("中國香港"));
    app.records.codeToAudit = QStringLiteral("01012100");
    Frmresult result(app, app.mainn);
    result.load();
    EXPECT_TRUE(result.choiceControls().exporting->isChecked());
    EXPECT_EQ(result.choiceControls().txtOrigal->currentText(), QStringLiteral("中國香港"));
    EXPECT_EQ(app.mainhs->choiceControls().txtOrigal->currentText(), QStringLiteral("中國香港"));
}

TEST(MainStartup, SecondInstanceEndsSilently)
{
    TempFolder dir;
    MakeProgramFolder(dir);
    RecordingDesktop first, second;
    MainProgram a(dir.path(), first, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(a.start());
    MainProgram b(dir.path(), second, dir.file(QStringLiteral("user.conf")));
    EXPECT_FALSE(b.start());
    EXPECT_TRUE(second.messages.isEmpty());
    EXPECT_EQ(b.context().mainhs, nullptr);
}

TEST(Restart, NoticeThenStartsTheMainProgram)
{
    TempFolder dir;
    const QString marker = dir.file(QStringLiteral("started"));
    const QString program = dir.file(rezy::MainProgramName());
    zytest::WriteBytes(program, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    rezy::FrmRestart w(dir.path(), 50);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tariff Desk 2004"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    auto* label = w.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("程式將於5秒內自動重新運行，請稍候..."));
    EXPECT_TRUE(w.timer()->isSingleShot());
    QSignalSpy spy(&w, &rezy::FrmRestart::finishedRestart);
    w.show();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
}

TEST(Restart, MissingMainProgramStillFinishes)
{
    TempFolder dir;
    rezy::FrmRestart w(dir.path(), 10);
    QSignalSpy spy(&w, &rezy::FrmRestart::finishedRestart);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_FALSE(spy.at(0).at(0).toBool());
}

TEST(Restart, ProgramWaitsAndASecondOneEndsAtOnce)
{
    TempFolder dir;
    const QString copy = dir.file(QStringLiteral("rezy"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(REZY_PATH), copy));
    QProcess first, second;
    first.start(copy, {});
    ASSERT_TRUE(first.waitForStarted());
    // Wait until the first one holds its lock, however slow the machine.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rezy::LockPath(dir.path())), 10000);
    second.start(copy, {});
    EXPECT_TRUE(second.waitForFinished(3000));  // ends at once
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);  // still showing its notice
    EXPECT_TRUE(first.waitForFinished(10000));     // 4800 ms, then it ends without the main program
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
