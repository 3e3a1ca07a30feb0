// Backup and restore of the data files, and the settings routines of the settings dialog.

#include "settings/backup_restore.h"
#include "core/recording_desktop.h"
#include "core/settings_file.h"
#include "core/tariff_db.h"
#include "settings/display_settings.h"
#include "support/test_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace zy;
using zytest::ReadBytes;
using zytest::TempFolder;
using zytest::WriteBytes;

namespace {

const QString kTitle = QStringLiteral("稅則通查助理工具2004");

// A program folder: the fixture database and four small data files whose contents name
// `tag`, so a test can tell whose file lies where.
void MakeDataFiles(const QString& folder, const QByteArray& tag, const char* outputE = "outputE.dat")
{
    zytest::BuildFixture(QStringLiteral("access"), folder);
    WriteBytes(QDir(folder).filePath(QStringLiteral("input.dat")), "input " + tag);
    WriteBytes(QDir(folder).filePath(QStringLiteral("input.xls")), "input.xls " + tag);
    WriteBytes(QDir(folder).filePath(QStringLiteral("output.dat")), "output " + tag);
    WriteBytes(QDir(folder).filePath(QLatin1String(outputE)), "outputE " + tag);
    WriteBytes(QDir(folder).filePath(QStringLiteral("zy2004.ini")), "[TXTfont]\r\nFontname=" + tag + "\r\n");
}

// A backup folder made by hand: another database (the "windows" fixture) and tagged files.
void MakeBackup(const QString& folder, const QByteArray& tag)
{
    const QString db = zytest::BuildFixture(QStringLiteral("windows"), folder);
    ASSERT_TRUE(QFile::rename(db, QDir(folder).filePath(QStringLiteral("comfitess.bak"))));
    WriteBytes(QDir(folder).filePath(QStringLiteral("input.bak")), "input " + tag);
    WriteBytes(QDir(folder).filePath(QStringLiteral("output.bak")), "output " + tag);
    WriteBytes(QDir(folder).filePath(QStringLiteral("outpute.bak")), "outputE " + tag);
    WriteBytes(QDir(folder).filePath(QStringLiteral("zy2004.bak")), "[TXTfont]\r\nFontname=" + tag + "\r\n");
}

QString Slash(const QString& folder)
{
    return folder + QLatin1Char('/');
}

QStringList SafetyFolders(const QString& programFolder)
{
    return QDir(programFolder).entryList({QStringLiteral("back*")}, QDir::Dirs, QDir::Name);
}

// Name, content of every file of a folder (its sub-folders left out).
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, ReadBytes(QDir(folder).filePath(name)));
    return files;
}

struct RestoreFixture {
    TempFolder program;
    TempFolder backup;
    RecordingDesktop desktop;
    TariffConnection db;
    int saves = 0;
    bool ended = false;

    RestoreFixture()
    {
        MakeDataFiles(program.path(), "old");
        MakeBackup(backup.path(), "new");
        EXPECT_TRUE(db.open(program.path()));
    }

    RestoreOutcome restore(const QString& folder)
    {
        RestoreRun run;
        run.programFolder = Slash(program.path());
        run.db = &db;
        run.desktop = &desktop;
        run.saveState = [this]() -> std::optional<QString> {
            ++saves;
            WriteSetting(program.path(), QStringLiteral("Form"), QStringLiteral("left"),
                         QStringLiteral("300"));
            return std::nullopt;
        };
        run.endProgram = [this] { ended = true; };
        return RestoreDatabase(run, folder);
    }
};

TEST(Backup, CopiesTheFiveFilesUnderTheirBackupNames)
{
    TempFolder program, target;
    // The template without tax columns in another letter case: matched all the same.
    MakeDataFiles(program.path(), "old", "OUTPUTE.DAT");
    // An older backup in another letter case is replaced, not doubled.
    WriteBytes(target.file(QStringLiteral("COMFITESS.BAK")), "stale");
    RecordingDesktop desktop;
    ASSERT_TRUE(BackupDatabase(Slash(program.path()), Slash(target.path()), desktop));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, kTitle);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("備份成功!"));
    const QMap<QString, QByteArray> files = Snapshot(target.path());
    EXPECT_EQ(files.keys().join(' ').toStdString(),
              "COMFITESS.BAK input.bak output.bak outpute.bak zy2004.bak");
    EXPECT_EQ(files["COMFITESS.BAK"], ReadBytes(program.file(QStringLiteral("Ftzy41.zyt"))));
    EXPECT_EQ(files["input.bak"], "input old");
    EXPECT_EQ(files["output.bak"], "output old");
    EXPECT_EQ(files["outpute.bak"], "outputE old");
    EXPECT_EQ(files["zy2004.bak"], ReadBytes(program.file(QStringLiteral("zy2004.ini"))));
}

TEST(Backup, IntoTheProgramFolderItselfAndWithoutSettingsFile)
{
    TempFolder program;
    MakeDataFiles(program.path(), "old");
    QFile::remove(program.file(QStringLiteral("zy2004.ini")));  // first run: no settings yet
    const QMap<QString, QByteArray> before = Snapshot(program.path());
    RecordingDesktop desktop;
    ASSERT_TRUE(BackupDatabase(Slash(program.path()), Slash(program.path()), desktop));
    EXPECT_EQ(desktop.messages.value(0).text, QStringLiteral("備份成功!"));
    const QMap<QString, QByteArray> after = Snapshot(program.path());
    EXPECT_EQ(after.size(), before.size() + 5);
    EXPECT_EQ(after["comfitess.bak"], before["Ftzy41.zyt"]);
    EXPECT_EQ(after["input.bak"], before["input.dat"]);
    EXPECT_EQ(after["outpute.bak"], before["outputE.dat"]);
    EXPECT_EQ(after["zy2004.bak"], QByteArray());  // the defaults
    for (const QString& name : before.keys()) EXPECT_EQ(after[name], before[name]) << name.toStdString();
}

TEST(Backup, FirstFailingCopyShowsItsErrorAndKeepsWhatWasCopied)
{
    TempFolder program, target;
    MakeDataFiles(program.path(), "old");
    QFile::remove(program.file(QStringLiteral("output.dat")));
    RecordingDesktop desktop;
    EXPECT_FALSE(BackupDatabase(Slash(program.path()), Slash(target.path()), desktop));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, kTitle);
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("output.dat")))
        << desktop.messages[0].text.toStdString();
    EXPECT_EQ(Snapshot(target.path()).keys().join(' ').toStdString(), "comfitess.bak input.bak");
}

TEST(CopyFileSafely, AFailedCopyLeavesTheTargetAsItWas)
{
    TempFolder dir;
    const QString target = dir.file(QStringLiteral("target.bak"));
    WriteBytes(target, "keep me");
    QDir(dir.path()).mkdir(QStringLiteral("a folder"));
    // Unreadable source, and a target whose folder does not exist.
    EXPECT_TRUE(CopyFileSafely(dir.file(QStringLiteral("a folder")), target));
    EXPECT_TRUE(CopyFileSafely(dir.file(QStringLiteral("missing")), target));
    EXPECT_TRUE(CopyFileSafely(target, dir.file(QStringLiteral("no such folder/x.bak"))));
    EXPECT_EQ(ReadBytes(target), "keep me");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"target.bak"}));  // no temporary files left

    const QByteArray big(3 * 1024 * 1024 + 17, 'z');
    WriteBytes(dir.file(QStringLiteral("big")), big);
    EXPECT_FALSE(CopyFileSafely(dir.file(QStringLiteral("big")), target));
    EXPECT_EQ(ReadBytes(target), big);
}

TEST(SafetyFolderName, SecondsSinceMidnightAsASinglePrecisionNumber)
{
    struct Case {
        QTime time;
        const char* name;
    };
    const Case cases[] = {
        {QTime(0, 0), "back0"},
        {QTime(0, 0, 1, 250), "back1.25"},
        {QTime(9, 30), "back34200"},
        {QTime(9, 36, 7, 890), "back34567.89"},
        {QTime(23, 59, 59, 990), "back86399.99"},
    };
    for (const Case& c : cases) EXPECT_EQ(SafetyFolderName(c.time).toStdString(), c.name);
}

TEST(Restore, FromAGoodBackupKeepsTheOldFilesAndRestarts)
{
    RestoreFixture f;
    const QMap<QString, QByteArray> backup = Snapshot(f.backup.path());
    const QByteArray oldDatabase = ReadBytes(f.program.file(QStringLiteral("Ftzy41.zyt")));
    EXPECT_EQ(f.restore(Slash(f.backup.path())), RestoreOutcome::Restarted);

    EXPECT_EQ(f.saves, 1);
    EXPECT_FALSE(f.db.isOpen());
    // The safety folder: "back" and the seconds of 09:30:00, with the files as they were,
    // the settings including what SaveState wrote just before.
    const QString safety = f.program.file(QStringLiteral("back34200"));
    EXPECT_EQ(SafetyFolders(f.program.path()).join(' ').toStdString(), "back34200");
    const QMap<QString, QByteArray> kept = Snapshot(safety);
    EXPECT_EQ(kept.keys().join(' ').toStdString(),
              "comfitess.bak input.bak output.bak outpute.bak zy2004.bak");
    EXPECT_EQ(kept["comfitess.bak"], oldDatabase);
    EXPECT_EQ(kept["input.bak"], "input old");
    EXPECT_EQ(kept["outpute.bak"], "outputE old");
    EXPECT_EQ(kept["zy2004.bak"], "[TXTfont]\r\nFontname=old\r\n[Form]\r\nleft=300\r\n");
    // The program folder: the backup's files; input.xls is no part of the set.
    const QMap<QString, QByteArray> now = Snapshot(f.program.path());
    EXPECT_EQ(now["Ftzy41.zyt"], backup["comfitess.bak"]);
    EXPECT_EQ(now["input.dat"], "input new");
    EXPECT_EQ(now["output.dat"], "output new");
    EXPECT_EQ(now["outputE.dat"], "outputE new");
    EXPECT_EQ(now["zy2004.ini"], backup["zy2004.bak"]);
    EXPECT_EQ(now["input.xls"], "input.xls old");
    EXPECT_EQ(now.size(), 6);

    ASSERT_EQ(f.desktop.messages.size(), 1);
    EXPECT_EQ(f.desktop.messages[0].title, kTitle);
    EXPECT_EQ(f.desktop.messages[0].text, QStringLiteral("資料庫恢復成功！原文件已備份到") +
                                              QDir::toNativeSeparators(safety) +
                                              QStringLiteral("目錄，\r\n系統將重新運行稅則通查助理工具2004"));
    EXPECT_EQ(f.desktop.startedPrograms, QStringList({"rezy"}));
    EXPECT_TRUE(f.ended);
}

TEST(Restore, RefusedBackupsChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> spoil;  // on the backup folder
        QString message;                            // the message, or its beginning
    };
    const Case cases[] = {
        {"no comfitess.bak", [](const QString& d) { QFile::remove(QDir(d).filePath("comfitess.bak")); },
         QStringLiteral("找不到備份檔案,恢復不成功!")},
        {"only comfitess.bak",
         [](const QString& d) {
             for (const char* n : {"input.bak", "output.bak", "outpute.bak", "zy2004.bak"})
                 QFile::remove(QDir(d).filePath(QLatin1String(n)));
         },
         QStringLiteral("備份不完整：找不到")},
        {"no zy2004.bak", [](const QString& d) { QFile::remove(QDir(d).filePath("zy2004.bak")); },
         QStringLiteral("備份不完整：找不到")},
        {"garbage database",
         [](const QString& d) { WriteBytes(QDir(d).filePath("comfitess.bak"), "not a database"); },
         QStringLiteral("備份的資料庫")},
        {"truncated database",
         [](const QString& d) {
             const QString db = QDir(d).filePath("comfitess.bak");
             QFile f(db);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         },
         QStringLiteral("備份的資料庫")},
        {"a database of another program",
         [](const QString& d) {
             const QString db = QDir(d).filePath("comfitess.bak");
             QFile::remove(db);
             SQLite::Database other(QFile::encodeName(db).toStdString(),
                                    SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             other.exec("create table notes (t text)");
         },
         QStringLiteral("備份的資料庫")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreFixture f;
        c.spoil(f.backup.path());
        const QMap<QString, QByteArray> before = Snapshot(f.program.path());
        EXPECT_EQ(f.restore(Slash(f.backup.path())), RestoreOutcome::Refused);
        ASSERT_EQ(f.desktop.messages.size(), 1);
        EXPECT_EQ(f.desktop.messages[0].title, kTitle);
        EXPECT_TRUE(f.desktop.messages[0].text.startsWith(c.message))
            << f.desktop.messages[0].text.toStdString();
        EXPECT_EQ(Snapshot(f.program.path()), before);
        EXPECT_TRUE(SafetyFolders(f.program.path()).isEmpty());
        EXPECT_EQ(f.saves, 0);
        EXPECT_TRUE(f.db.isOpen());
        EXPECT_TRUE(f.desktop.startedPrograms.isEmpty());
        EXPECT_FALSE(f.ended);
    }
}

TEST(Restore, CancelledChooserDoesNothing)
{
    RestoreFixture f;
    EXPECT_EQ(f.restore(QString()), RestoreOutcome::Refused);
    EXPECT_TRUE(f.desktop.messages.isEmpty());
    EXPECT_TRUE(f.db.isOpen());
}

TEST(Restore, TwoRestoresGiveTwoSafetyFolders)
{
    RestoreFixture f;
    EXPECT_EQ(f.restore(Slash(f.backup.path())), RestoreOutcome::Restarted);
    f.desktop.clock = f.desktop.clock.addMSecs(1500);
    EXPECT_EQ(f.restore(Slash(f.backup.path())), RestoreOutcome::Restarted);
    // The same time on another day: the earlier safety copy is not overwritten.
    f.desktop.clock = f.desktop.clock.addDays(1);
    EXPECT_EQ(f.restore(Slash(f.backup.path())), RestoreOutcome::Restarted);
    EXPECT_EQ(SafetyFolders(f.program.path()).join(' ').toStdString(), "back34200 back34201.5 back34201.5_2");
    EXPECT_EQ(ReadBytes(f.program.file("back34200/input.bak")), "input old");
    EXPECT_EQ(ReadBytes(f.program.file("back34201.5/input.bak")), "input new");
}

TEST(Restore, AFailureBeforeTheFirstOverwriteLeavesTheRunAsItWas)
{
    RestoreFixture f;
    // The safety copy cannot read "output.dat".
    QFile::remove(f.program.file(QStringLiteral("output.dat")));
    QDir(f.program.path()).mkdir(QStringLiteral("output.dat"));
    const QByteArray database = ReadBytes(f.program.file(QStringLiteral("Ftzy41.zyt")));
    EXPECT_EQ(f.restore(Slash(f.backup.path())), RestoreOutcome::Failed);
    ASSERT_EQ(f.desktop.messages.size(), 1);
    EXPECT_TRUE(f.desktop.messages[0].text.contains(QStringLiteral("output.dat")));
    EXPECT_EQ(ReadBytes(f.program.file(QStringLiteral("Ftzy41.zyt"))), database);
    EXPECT_EQ(ReadBytes(f.program.file(QStringLiteral("input.dat"))), "input old");
    EXPECT_TRUE(f.db.isOpen());
    EXPECT_NO_THROW(f.db.query(QStringLiteral("select * from zy")));
    EXPECT_FALSE(f.ended);
    EXPECT_TRUE(f.desktop.startedPrograms.isEmpty());
}

TEST(Restore, SaveStateErrorStopsBeforeAnythingIsCopied)
{
    RestoreFixture f;
    RestoreRun run;
    run.programFolder = Slash(f.program.path());
    run.db = &f.db;
    run.desktop = &f.desktop;
    run.saveState = [] { return std::optional<QString>(QStringLiteral("無法寫入設定檔")); };
    run.endProgram = [&] { f.ended = true; };
    EXPECT_EQ(RestoreDatabase(run, Slash(f.backup.path())), RestoreOutcome::Failed);
    EXPECT_EQ(f.desktop.messages.value(0).text, QStringLiteral("無法寫入設定檔"));
    EXPECT_TRUE(SafetyFolders(f.program.path()).isEmpty());
    EXPECT_EQ(ReadBytes(f.program.file(QStringLiteral("input.dat"))), "input old");
    EXPECT_TRUE(f.db.isOpen());
}

TEST(DisplaySettingsFile, ReloadWithDefaultsAndKeptFields)
{
    TempFolder dir;
    DisplaySettings d;
    d.text = {QStringLiteral("Arial"), 10, 1, 1, 255};
    d.table = {QStringLiteral("Arial"), 9, 1, 0, 7};
    ReloadDisplaySettings(dir.path(), d);  // no settings file
    for (const FontSetting* f : {&d.text, &d.table, &d.list}) {
        EXPECT_EQ(f->face, QStringLiteral("標準體"));
        EXPECT_EQ(f->size, 12);
        EXPECT_EQ(f->bold, 0);
        EXPECT_EQ(f->italic, 0);
        EXPECT_EQ(f->color, 0u);
    }
    WriteBytes(
        dir.file(QStringLiteral("zy2004.ini")),
        "[hfont]\r\nFontname=Arial\r\nFontsize=big\r\nFontbold=yes\r\nFontitalic=1\r\nhcolor=16711680\r\n"
        "[TXTfont]\r\nFontsize=14\r\ntxtcolor=red\r\n");
    d.list = {QStringLiteral("x"), 13, 1, 0, 5};
    d.text.color = 99;
    ReloadDisplaySettings(dir.path(), d);
    EXPECT_EQ(d.list.face, QStringLiteral("Arial"));
    EXPECT_EQ(d.list.size, 13);  // no number: kept
    EXPECT_EQ(d.list.bold, 1);   // kept
    EXPECT_EQ(d.list.italic, 1);
    EXPECT_EQ(d.list.color, 0xFF0000u);
    EXPECT_EQ(d.text.size, 14);
    EXPECT_EQ(d.text.color, 99u);  // kept
}

TEST(DisplaySettingsFile, WritesTheGroupsInOrderAndStopsAtTheFirstRefusal)
{
    TempFolder dir;
    DisplaySettings d;
    d.text = {QStringLiteral("新細明體"), 14, 1, 0, 255};
    d.table = {QString(), 9, 0, 0, 0};  // no face: not written
    d.list = {QStringLiteral("Arial"), 11, 0, 5, 0xFF0000};
    EXPECT_FALSE(WriteDisplaySettings(dir.path(), d));
    EXPECT_EQ(
        ReadBytes(dir.file(QStringLiteral("zy2004.ini"))),
        QByteArray(
            "[TXTfont]\r\nFontname=新細明體\r\nFontsize=14\r\nFontbold=1\r\nFontitalic=0\r\ntxtcolor=255\r\n"
            "[hfont]\r\nFontname=Arial\r\nFontsize=11\r\nFontbold=0\r\nFontitalic=1\r\n"
            "hcolor=16711680\r\n"));

    TempFolder blocked;
    QDir(blocked.path()).mkdir(QStringLiteral("zy2004.ini"));  // a folder where the file should be
    const auto error = WriteDisplaySettings(blocked.path(), d);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("zy2004.ini")));
}

TEST(DisplaySettingsFile, SizesDefaultsAndWindowPlace)
{
    struct SizeCase {
        const char* text;
        std::optional<int> size;
    };
    const SizeCase sizes[] = {{"12", 12},          {" 14 ", 14},          {"12.5", 12},
                              {"13.5", 14},        {"abc", std::nullopt}, {"", std::nullopt},
                              {"0", std::nullopt}, {"-3", std::nullopt},  {"1e9", std::nullopt}};
    for (const SizeCase& c : sizes) EXPECT_EQ(ParseFontSize(QLatin1String(c.text)), c.size) << c.text;

    const DisplaySettings d = DefaultDisplaySettings();
    EXPECT_EQ(d.text.size, 12);
    EXPECT_EQ(d.table.size, 12);
    EXPECT_EQ(d.list.size, 11);
    for (const FontSetting* f : {&d.text, &d.table, &d.list}) {
        EXPECT_EQ(f->face, QStringLiteral("標準體"));
        EXPECT_EQ(f->bold + f->italic, 0);
        EXPECT_EQ(f->color, 0u);
    }

    struct PlaceCase {
        QSize screen;
        int left, top;
    };
    const PlaceCase places[] = {
        {QSize(9600, 7200), 0, 0},  // narrower than the window; exactly as tall: 0, not centred
        {QSize(12000, 9000), 1000, 900},
        {QSize(28800, 16200), 9400, 4500},
        {QSize(10000, 7202), 0, 1},
    };
    for (const PlaceCase& c : places) {
        const WindowGeometry g = DefaultWindowPlace(c.screen);
        EXPECT_EQ(g.width, 10000);
        EXPECT_EQ(g.height, 7200);
        EXPECT_EQ(g.left, c.left) << c.screen.width();
        EXPECT_EQ(g.top, c.top) << c.screen.height();
    }
}

TEST(DisplaySettingsFile, RestoreInputWorkbook)
{
    TempFolder dir;
    WriteBytes(dir.file(QStringLiteral("input.xls")), "filled in");
    EXPECT_FALSE(RestoreInputWorkbook(dir.path()));  // no template: skipped
    EXPECT_EQ(ReadBytes(dir.file(QStringLiteral("input.xls"))), "filled in");
    WriteBytes(dir.file(QStringLiteral("input.dat")), "empty template");
    EXPECT_TRUE(RestoreInputWorkbook(dir.path()));
    EXPECT_EQ(ReadBytes(dir.file(QStringLiteral("input.xls"))), "empty template");
}

}  // namespace
