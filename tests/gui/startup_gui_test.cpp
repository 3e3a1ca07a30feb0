#include "audit/audit_result_ui.h"
#include "codequery/code_query_window_ui.h"
#include "core/recording_desktop.h"
#include "core/startup.h"
#include "output/report_output.h"
#include "program/audit_window_ui.h"
#include "program/main_program_ui.h"
#include "restart_window.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_EQ(program.auditWindow(), nullptr);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("zy2004.ini"))));  // nothing saved
}

TEST(MainStartup, LoadsBothWindowsReadyAndAtTheRememberedPlace)
{
    TempFolder dir;
    MakeProgramFolder(dir);
    zytest::WriteBytes(
        dir.file(QStringLiteral("zy2004.ini")),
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
    ASSERT_NE(program.auditWindow(), nullptr);
    ASSERT_NE(program.codeQueryWindow(), nullptr);
    EXPECT_TRUE(program.auditWindow()->isVisible());
    EXPECT_FALSE(program.codeQueryWindow()->isVisible());
    EXPECT_EQ(program.auditWindow()->statusPanel(0)->text(), QStringLiteral("Ready..."));
    EXPECT_EQ(program.codeQueryWindow()->statusPanel(0)->text(), QStringLiteral("Ready..."));
    EXPECT_EQ(app.categoryList.rowCount(), 2);
    EXPECT_EQ(app.records.displaySettings.text.size, 10);

    // Closing the code query window ends the run through the audit window's unload handler.
    bool ended = false;
    app.endProgram = [&] { ended = true; };
    program.codeQueryWindow()->close();
    EXPECT_TRUE(ended);
    const QByteArray ini = zytest::ReadBytes(dir.file(QStringLiteral("zy2004.ini")));
    EXPECT_TRUE(
        ini.contains("[RESult]\r\no=中國香港\r\nIE=True\r\nnew=True\r\nt=0110一般貿易\r\ndq=True\r\n"))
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
        Frmresult result(app, QStringLiteral("01012100"), QString(), program.codeQueryWindow());
        result.load();
        result.choiceControls().exporting->click();
        ChoiceBox* origin = result.choiceControls().txtOrigal;
        const int japan = origin->findText(QStringLiteral("中國香港"));
        ASSERT_GE(japan, 0);
        origin->setCurrentIndex(japan);
        emit origin->activated(japan);
        result.close();
        app.endProgram = [] {};
        program.auditWindow()->close();
    }
    RecordingDesktop desktop;
    MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(program.start());
    AppContext& app = program.context();
    EXPECT_FALSE(app.records.auditChoices.importing);
    EXPECT_EQ(app.records.auditChoices.origin, QStringLiteral("中國香港"));
    Frmresult result(app, QStringLiteral("01012100"), QString(), program.codeQueryWindow());
    result.load();
    EXPECT_TRUE(result.choiceControls().exporting->isChecked());
    EXPECT_EQ(result.choiceControls().txtOrigal->currentText(), QStringLiteral("中國香港"));
    EXPECT_EQ(program.auditWindow()->choiceControls().txtOrigal->currentText(), QStringLiteral("中國香港"));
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
    EXPECT_EQ(b.auditWindow(), nullptr);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
}

TEST(Restart, MissingMainProgramStillFinishes)
{
    TempFolder dir;
    rezy::FrmRestart w(dir.path(), 10);
    QSignalSpy spy(&w, &rezy::FrmRestart::finishedRestart);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_FALSE(spy.at(0).at(0).toBool());
}

// After a restore the notice is the user's only way back to the program: Esc leaves it
// alone, and closing it starts the main program at once instead of never.
TEST(Restart, EscDoesNothingAndTheCloseBoxStartsTheMainProgramAtOnce)
{
    TempFolder dir;
    const QString marker = dir.file(QStringLiteral("started"));
    const QString program = dir.file(rezy::MainProgramName());
    zytest::WriteBytes(program, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    rezy::FrmRestart w(dir.path(), 600000);
    QSignalSpy spy(&w, &rezy::FrmRestart::finishedRestart);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(w.findChild<QLabel*>(QStringLiteral("Label1")), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(w.timer()->isActive());

    EXPECT_TRUE(w.close());
    ASSERT_EQ(spy.count(), 1);  // at once, not after the interval
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    EXPECT_FALSE(w.timer()->isActive());  // and only once
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 1);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rezy::LockPath(dir.path())); }, 10000));
    second.start(copy, {});
    EXPECT_TRUE(second.waitForFinished(3000));  // ends at once
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);  // still showing its notice
    EXPECT_TRUE(first.waitForFinished(10000));    // 4800 ms, then it ends without the main program
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace

namespace {

// Without any display both programs end with one line and status 2 instead of Qt's abort.
TEST(NoDisplay, BothProgramsSayWhyAndEndWithStatusTwo)
{
    struct Case {
        const char* program;
        const char* path;
    };
    const Case cases[] = {{"zy2004", ZY2004_PATH}, {"rezy", REZY_PATH}};
    for (const Case& c : cases) {
        TempFolder home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(QString::fromUtf8(c.path), {});
        ASSERT_TRUE(p.waitForFinished(30000)) << c.program;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_EQ(p.exitCode(), 2) << c.program;
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
                  QString::fromUtf8(c.program) +
                      QStringLiteral(": needs a graphical desktop; for the command line use zytool\n"));
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << c.program;
    }
}

}  // namespace

namespace {

bool HasLockFile(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden).isEmpty();
}

TEST(SingleInstance, LockIsKeptInTheUsersRuntimeFolder)
{
    TempFolder dir, runtime;
    MakeProgramFolder(dir);
    zytest::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString main = MainProgram::LockPath(dir.path());
    EXPECT_TRUE(main.startsWith(runtime.path() + QLatin1Char('/'))) << main.toStdString();
    EXPECT_TRUE(rezy::LockPath(dir.path()).startsWith(runtime.path() + QLatin1Char('/')));
    EXPECT_NE(rezy::LockPath(dir.path()), main);

    RecordingDesktop first, second;
    MainProgram a(dir.path(), first, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(a.start());
    EXPECT_TRUE(QFile::exists(main));
    MainProgram b(dir.path(), second, dir.file(QStringLiteral("user.conf")));
    EXPECT_FALSE(b.start());
}

// No runtime folder and a temp folder that is missing or is no folder: the lock cannot be made,
// so the program starts (as if no other copy ran), and no lock file lands in the current folder.
TEST(SingleInstance, ALockThatCannotBeMadeLetsTheProgramStart)
{
    TempFolder dir, scratch, current;
    MakeProgramFolder(dir);
    zytest::WriteBytes(scratch.file(QStringLiteral("a-file")), "x");
    struct Case {
        const char* name;
        QString tmpdir;
    };
    const Case cases[] = {
        {"TMPDIR missing", scratch.file(QStringLiteral("missing"))},
        {"TMPDIR a file", scratch.file(QStringLiteral("a-file"))},
    };
    const QString before = QDir::currentPath();
    QDir::setCurrent(current.path());
    for (const Case& c : cases) {
        zytest::ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
        zytest::ScopedEnv tmp("TMPDIR", c.tmpdir.toUtf8());
        RecordingDesktop desktop;
        MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
        EXPECT_TRUE(program.start()) << c.name;
        EXPECT_FALSE(HasLockFile(current.path())) << c.name;
        EXPECT_FALSE(HasLockFile(dir.path())) << c.name;
    }
    QDir::setCurrent(before);
}

// Another user's lock left behind by a crash in the shared temp folder, or a temp folder the
// user cannot write to, never stops rezy: it shows its notice and starts the main program.
TEST(SingleInstance, RezyStartsDespiteAForeignStaleLockOrAnUnwritableTempFolder)
{
    QString whyNot;
    const std::optional<QStringList> prefix = zytest::UnprivilegedPrefix(&whyNot);
    if (!prefix) GTEST_SKIP() << whyNot.toStdString();
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    TempFolder markers;  // where the stand-in main programs write who started them
    ASSERT_EQ(::chmod(QFile::encodeName(markers.path()).constData(), 0777), 0);

    struct Scenario {
        const char* name;
        bool foreignLock;
        TempFolder program, tmp;
        QProcess process;
        bool started = false;
    };
    Scenario scenarios[2];
    scenarios[0].name = "stale lock of another user";
    scenarios[0].foreignLock = true;
    scenarios[1].name = "unwritable temp folder";
    scenarios[1].foreignLock = false;

    auto environment = [&](const Scenario& s) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), s.tmp.path());
        env.insert(QStringLiteral("HOME"), markers.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), markers.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    };
    for (Scenario& s : scenarios) {
        const QString copy = s.program.file(QStringLiteral("rezy"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(REZY_PATH), copy));
        const QString main = s.program.file(rezy::MainProgramName());
        zytest::WriteBytes(main, QStringLiteral("#!/bin/sh\nid -u > '%1'\n")
                                     .arg(markers.file(QString::fromLatin1(s.name)))
                                     .toUtf8());
        for (const QString& f : {s.program.path(), copy, main}) QFile::setPermissions(f, open);
        if (s.foreignLock) {
            if (!zytest::RunningAsRoot()) continue;  // an ordinary user cannot leave a file of another user
            // A shared temp folder as /tmp is; root's rezy crashes and leaves its lock there.
            ASSERT_EQ(::chmod(QFile::encodeName(s.tmp.path()).constData(), 01777), 0);
            QProcess crashing;
            crashing.setProcessEnvironment(environment(s));
            crashing.start(copy, {});
            ASSERT_TRUE(crashing.waitForStarted());
            ASSERT_TRUE(QTest::qWaitFor([&] { return HasLockFile(s.tmp.path()); }, 10000));
            crashing.kill();
            crashing.waitForFinished();
            ASSERT_TRUE(HasLockFile(s.tmp.path()));
        } else {
            QFile::setPermissions(s.tmp.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        s.process.setProcessEnvironment(environment(s));
        QStringList command = *prefix + QStringList{copy};
        s.process.start(command.takeFirst(), command);
        ASSERT_TRUE(s.process.waitForStarted());
        s.started = true;
    }
    for (Scenario& s : scenarios) {
        if (!s.started) continue;
        // A run that ended while an earlier scenario was awaited has already finished.
        EXPECT_TRUE(s.process.state() == QProcess::NotRunning || s.process.waitForFinished(30000)) << s.name;
        EXPECT_EQ(s.process.exitCode(), 0) << s.name;
        // The main program runs detached and may write its marker just after rezy ended.
        const QString marker = markers.file(QString::fromLatin1(s.name));
        EXPECT_TRUE(QTest::qWaitFor([&] { return zytest::ReadBytes(marker).endsWith('\n'); }, 5000))
            << s.name;
        EXPECT_EQ(zytest::ReadBytes(marker).trimmed(), zytest::UnprivilegedUserId().toUtf8())
            << s.name << ": the main program was not started by that user";
        QFile::setPermissions(s.tmp.path(), open);
    }
}

}  // namespace

namespace {

TEST(MainStartup, RemovesWordHandOversOlderThanADay)
{
    TempFolder dir, cache;
    MakeProgramFolder(dir);
    zytest::ScopedEnv env("XDG_CACHE_HOME", cache.path().toUtf8());
    ASSERT_TRUE(QDir().mkpath(WordHandOverFolder()));
    RecordingDesktop desktop;
    struct Case {
        const char* name;
        qint64 ageHours;
        bool kept;
    };
    const Case cases[] = {{"zy2004-report-old.rtf", 25, false}, {"zy2004-report-new.rtf", 1, true}};
    for (const Case& c : cases) {
        const QString path = QDir(WordHandOverFolder()).filePath(QLatin1String(c.name));
        zytest::WriteBytes(path, "{\\rtf1 x}");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(desktop.clock.addSecs(-c.ageHours * 3600), QFileDevice::FileModificationTime));
    }
    MainProgram program(dir.path(), desktop, dir.file(QStringLiteral("user.conf")));
    ASSERT_TRUE(program.start());
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(QDir(WordHandOverFolder()).filePath(QLatin1String(c.name))), c.kept)
            << c.name;
}

}  // namespace
