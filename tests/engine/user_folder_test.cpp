// The program folder of an installed copy: each user's own, filled from the installed folder.

#include "core/user_folder.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace zy;
using zytest::ReadBytes;
using zytest::TempFolder;
using zytest::WriteBytes;

namespace {

// A database that has nothing but the meta stamp the update rule looks at.
void MakeDatabase(const QString& path, const QString& vintage, const QString& buildTime)
{
    QFile::remove(path);
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE meta (key TEXT, value TEXT)");
    SQLite::Statement q(db, "INSERT INTO meta VALUES (?, ?)");
    for (const auto& [k, v] : {std::pair{"vintage", vintage}, std::pair{"build_time", buildTime}}) {
        q.bind(1, k);
        q.bind(2, v.toStdString());
        q.exec();
        q.reset();
    }
}

struct Folders {
    TempFolder installed, home;
    QString user = home.file(QStringLiteral("share/zy2004"));

    QString in(const char* name) const { return QDir(installed.path()).filePath(QLatin1String(name)); }
    QString mine(const char* name) const { return QDir(user).filePath(QLatin1String(name)); }
    std::optional<DatabaseStamp> userStamp() const { return ReadDatabaseStamp(mine("Ftzy41.zyt")); }
};

void Install(const Folders& f, const QString& buildTime, const QString& vintage = QStringLiteral("2026"))
{
    MakeDatabase(f.in("Ftzy41.zyt"), vintage, buildTime);
    for (const char* name :
         {"input.xls", "input.dat", "output.dat", "outputE.dat", "TIPOFDAY.TXT", "zy.html"})
        WriteBytes(f.in(name), QByteArray("installed ") + name);
}

DatabaseStamp Stamp(const char* buildTime, const char* vintage = "2026")
{
    return {QString::fromLatin1(vintage), QString::fromLatin1(buildTime)};
}

}  // namespace

TEST(PerUserFolder, FirstStartCopiesTheInstalledFilesAndNothingElse)
{
    Folders f;
    Install(f, QStringLiteral("2026-12-01T08:00:00Z"));
    WriteBytes(f.in("zy2004-installed"), "marker");
    ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt);
    for (const char* name :
         {"input.xls", "input.dat", "output.dat", "outputE.dat", "TIPOFDAY.TXT", "zy.html"})
        EXPECT_EQ(ReadBytes(f.mine(name)), QByteArray("installed ") + name) << name;
    EXPECT_EQ(f.userStamp(), Stamp("2026-12-01T08:00:00Z"));
    EXPECT_FALSE(QFile::exists(f.mine("zy2004-installed")));
    EXPECT_FALSE(QFile::exists(f.mine("zy2004.ini")));
    EXPECT_FALSE(QFile::exists(f.mine("deploy.ini"))) << "none installed, none made up";
}

// After a package update: which database the user works with at the next start.
TEST(PerUserFolder, ANewerInstalledDatabaseReplacesOnlyTheCopyLastInstalled)
{
    struct Case {
        const char* what;
        const char* newVintage;
        const char* newBuild;
        const char* restored;  // the user restored a database of this build first; null: no
        DatabaseStamp expected;
    };
    const Case cases[] = {
        {"a later build", "2026", "2026-12-09T10:00:00Z", nullptr, Stamp("2026-12-09T10:00:00Z")},
        {"an earlier build", "2026", "2026-11-01T10:00:00Z", nullptr, Stamp("2026-12-01T08:00:00Z")},
        {"the same build", "2026", "2026-12-01T08:00:00Z", nullptr, Stamp("2026-12-01T08:00:00Z")},
        {"a later vintage built earlier", "2027", "2026-01-01T00:00:00Z", nullptr,
         Stamp("2026-01-01T00:00:00Z", "2027")},
        {"an older vintage built later", "2025", "2026-12-31T00:00:00Z", nullptr,
         Stamp("2026-12-01T08:00:00Z")},
        {"a later build, but the user restored an older one", "2026", "2026-12-09T10:00:00Z",
         "2026-06-01T00:00:00Z", Stamp("2026-06-01T00:00:00Z")},
        {"a later build, but the user restored a newer one", "2026", "2026-12-09T10:00:00Z",
         "2026-12-20T00:00:00Z", Stamp("2026-12-20T00:00:00Z")},
    };
    for (const Case& c : cases) {
        Folders f;
        Install(f, QStringLiteral("2026-12-01T08:00:00Z"));
        ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt) << c.what;
        if (c.restored)
            MakeDatabase(f.mine("Ftzy41.zyt"), QStringLiteral("2026"), QString::fromLatin1(c.restored));
        MakeDatabase(f.in("Ftzy41.zyt"), QString::fromLatin1(c.newVintage), QString::fromLatin1(c.newBuild));
        ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt) << c.what;
        EXPECT_EQ(f.userStamp(), c.expected) << c.what;
        // And the next start after that leaves it as it is.
        ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt) << c.what;
        EXPECT_EQ(f.userStamp(), c.expected) << c.what;
    }
}

// A package update: help and tips follow; the templates follow with the database unless the
// user restored a database (and its templates); the user's settings and workbooks stay.
TEST(PerUserFolder, AnUpdateKeepsTheUsersFilesAndWhatTheUserRestored)
{
    for (bool restored : {false, true}) {
        Folders f;
        Install(f, QStringLiteral("2026-12-01T08:00:00Z"));
        ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt);
        WriteBytes(f.mine("zy2004.ini"), "[Form]\r\nleft=1\r\n");
        WriteBytes(f.mine("input.xls"), "the user's rows");
        WriteBytes(f.mine("output.xls"), "the last batch");
        if (restored) {
            MakeDatabase(f.mine("Ftzy41.zyt"), QStringLiteral("2025"),
                         QStringLiteral("2025-06-01T00:00:00Z"));
            WriteBytes(f.mine("output.dat"), "restored template");
        }

        Install(f, QStringLiteral("2026-12-09T10:00:00Z"));
        WriteBytes(f.in("TIPOFDAY.TXT"), "new tips");
        WriteBytes(f.in("output.dat"), "new template");
        WriteBytes(f.in("deploy.ini"), "[Deployment]\r\nwebSite=example.org\r\n");
        WriteBytes(f.in("zy2004.ini"), "[Form]\r\nleft=999\r\n");
        WriteBytes(f.in("output.xls"), "somebody else's batch");
        ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt);

        EXPECT_EQ(ReadBytes(f.mine("zy2004.ini")), "[Form]\r\nleft=1\r\n");
        EXPECT_EQ(ReadBytes(f.mine("input.xls")), "the user's rows");
        EXPECT_EQ(ReadBytes(f.mine("output.xls")), "the last batch");
        EXPECT_EQ(ReadBytes(f.mine("TIPOFDAY.TXT")), "new tips");
        EXPECT_EQ(ReadBytes(f.mine("deploy.ini")), "[Deployment]\r\nwebSite=example.org\r\n");
        EXPECT_EQ(ReadBytes(f.mine("output.dat")), restored ? "restored template" : "new template")
            << restored;
        EXPECT_EQ(f.userStamp(),
                  restored ? Stamp("2025-06-01T00:00:00Z", "2025") : Stamp("2026-12-09T10:00:00Z"));
    }
}

TEST(PerUserFolder, ADeletedOrDamagedDatabase)
{
    Folders f;
    Install(f, QStringLiteral("2026-12-01T08:00:00Z"));
    ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt);
    // Not one the program put there: it stays, and the program says what is wrong with it.
    WriteBytes(f.mine("Ftzy41.zyt"), "not a database");
    Install(f, QStringLiteral("2026-12-09T10:00:00Z"));
    ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt);
    EXPECT_EQ(ReadBytes(f.mine("Ftzy41.zyt")), "not a database");
    // Deleted, it comes back from the installed one.
    QFile::remove(f.mine("Ftzy41.zyt"));
    ASSERT_EQ(PreparePerUserFolder(f.installed.path(), f.user), std::nullopt);
    EXPECT_EQ(f.userStamp(), Stamp("2026-12-09T10:00:00Z"));
}

TEST(PerUserFolder, AFolderThatCannotBeMadeIsReported)
{
    Folders f;
    Install(f, QStringLiteral("2026-12-01T08:00:00Z"));
    WriteBytes(f.home.file(QStringLiteral("share")), "a file where the folder should be");
    const std::optional<QString> error = PreparePerUserFolder(f.installed.path(), f.user);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QDir::toNativeSeparators(f.user))) << error->toStdString();
}

TEST(PerUserFolder, LiesUnderXdgDataHomeWhenThatIsAnAbsolutePath)
{
    TempFolder home;
    zytest::ScopedEnv h("HOME", home.path().toUtf8());
    {
        zytest::ScopedEnv x("XDG_DATA_HOME", QByteArray("/srv/data"));
        EXPECT_EQ(PerUserFolder(), QStringLiteral("/srv/data/zy2004"));
    }
    for (const QByteArray& ignored : {QByteArray(), QByteArray("relative/data")}) {
        zytest::ScopedEnv x("XDG_DATA_HOME", ignored);
        EXPECT_EQ(PerUserFolder(), home.path() + QStringLiteral("/.local/share/zy2004"))
            << ignored.constData();
    }
}

TEST(InstalledFolder, TheMarkerMakesAWritableFolderInstalled)
{
    TempFolder dir;
    EXPECT_FALSE(IsInstalledFolder(dir.path()));
    WriteBytes(dir.file(QLatin1String(kInstalledMarker)), "");
    EXPECT_TRUE(IsInstalledFolder(dir.path()));
}

// zytool in a folder its user cannot write works from the user's own folder; a folder whose
// settings file alone is writable (made so by an administrator) stays the program folder.
TEST(InstalledFolder, ZytoolInAReadOnlyFolderWorksFromTheUsersFolder)
{
    QString whyNot;
    const std::optional<QStringList> prefix = zytest::UnprivilegedPrefix(&whyNot);
    if (!prefix) GTEST_SKIP() << whyNot.toStdString();
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    const auto everyoneWrites = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                QFile::ExeOther;
    for (bool settingsWritable : {false, true}) {
        TempFolder installed, home;
        const QString tool = installed.file(QStringLiteral("zytool"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYTOOL_PATH), tool));
        ASSERT_TRUE(QFile::copy(zytest::BundledDatabase(), installed.file(QStringLiteral("Ftzy41.zyt"))));
        QFile::setPermissions(tool, readOnly);
        QFile::setPermissions(installed.file(QStringLiteral("Ftzy41.zyt")), readOnly);
        if (settingsWritable) {
            WriteBytes(installed.file(QStringLiteral("zy2004.ini")), "[TXTfont]\r\ntxtcolor=255\r\n");
            QFile::setPermissions(installed.file(QStringLiteral("zy2004.ini")), everyoneWrites);
        }
        QFile::setPermissions(installed.path(), readOnly);
        QFile::setPermissions(home.path(), everyoneWrites);

        QProcess p;
        QStringList command =
            *prefix + QStringList{tool, QStringLiteral("audit"), QStringLiteral("8471301000")};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        p.setProcessEnvironment(env);
        p.start(command.takeFirst(), command);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("8471301000")));
        const QString userDb = home.file(QStringLiteral(".local/share/zy2004/Ftzy41.zyt"));
        EXPECT_EQ(QFile::exists(userDb), !settingsWritable) << "settings writable: " << settingsWritable;
        QFile::setPermissions(installed.path(), everyoneWrites);
    }
}
