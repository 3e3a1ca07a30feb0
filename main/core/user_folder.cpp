#include "core/user_folder.h"

#include "core/safe_file.h"
#include "core/tariff_db.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zy {

namespace {

// Not the user's: these follow the installed copies whenever those change.
const char* const kProgramFiles[] = {"TIPOFDAY.TXT", "zy.html", "deploy.ini"};
// Saved and restored with the database: they follow the installed ones only together with it.
const char* const kDatabaseTemplates[] = {"input.dat", "output.dat", "outputE.dat"};
// The user's once copied: a batch input the user fills in.
const char* const kSeededFiles[] = {"input.xls"};

bool SameContents(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (true) {
        const QByteArray x = fa.read(1 << 16), y = fb.read(1 << 16);
        if (x != y) return false;
        if (x.isEmpty()) return true;
    }
}

std::optional<DatabaseStamp> ReadStampFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    DatabaseStamp s;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString key = QString::fromUtf8(line.left(eq)).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == QLatin1String("vintage"))
            s.vintage = value;
        else if (key == QLatin1String("build_time"))
            s.buildTime = value;
    }
    if (s.vintage.isEmpty() && s.buildTime.isEmpty()) return std::nullopt;
    return s;
}

std::optional<QString> WriteStampFile(const QString& path, const DatabaseStamp& s)
{
    return WriteFileSafely(
        path, QStringLiteral("vintage=%1\nbuild_time=%2\n").arg(s.vintage, s.buildTime).toUtf8());
}

// Copies the installed database and remembers which one it was.
std::optional<QString> TakeInstalledDatabase(const QString& from, const QString& to, const QString& stampFile,
                                             const std::optional<DatabaseStamp>& stamp)
{
    if (auto error = CopyFileSafely(from, to)) return error;
    if (stamp) return WriteStampFile(stampFile, *stamp);
    QFile::remove(stampFile);
    return std::nullopt;
}

}  // namespace

bool DatabaseStamp::isNewerThan(const DatabaseStamp& other) const
{
    bool okA = false, okB = false;
    const int a = vintage.toInt(&okA), b = other.vintage.toInt(&okB);
    if (okA && okB) {
        if (a != b) return a > b;
    } else if (vintage != other.vintage) {
        return vintage > other.vintage;
    }
    return buildTime > other.buildTime;
}

std::optional<DatabaseStamp> ReadDatabaseStamp(const QString& databaseFile)
{
    // Only the stamp: a database of any vintage has one, and the full check at open is not this
    // question's business.
    if (!QFileInfo(databaseFile).isFile()) return std::nullopt;
    try {
        SQLite::Database db(QFile::encodeName(databaseFile).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "select key, value from meta where key in ('vintage', 'build_time')");
        DatabaseStamp s;
        bool any = false;
        while (q.executeStep()) {
            any = true;
            const QString key = QString::fromUtf8(q.getColumn(0).getText());
            (key == QLatin1String("vintage") ? s.vintage : s.buildTime) =
                QString::fromUtf8(q.getColumn(1).getText());
        }
        return any ? std::optional(s) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool IsInstalledFolder(const QString& folder)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(QLatin1String(kInstalledMarker)))) return true;
    if (QFileInfo(folder).isWritable()) return false;
    // A shared folder an administrator made read-only but for its settings file stays the
    // program folder: the settings are then written in place.
    const QFileInfo settings(dir.filePath(QStringLiteral("zy2004.ini")));
    return !(settings.isFile() && settings.isWritable());
}

QString PerUserFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/zy2004"));
}

std::optional<QString> PreparePerUserFolder(const QString& installedFolder, const QString& userFolder)
{
    const QDir installed(installedFolder), user(userFolder);
    if (!QDir().mkpath(userFolder) || !QFileInfo(userFolder).isDir())
        return QStringLiteral("無法建立程式資料夾 %1。").arg(Shown(userFolder));

    // Copies each installed file the user's folder lacks or, with `refresh`, holds otherwise.
    auto copy = [&](const auto& names, bool refresh) -> std::optional<QString> {
        for (const char* name : names) {
            const QString from = installed.filePath(QLatin1String(name)),
                          to = user.filePath(QLatin1String(name));
            if (!QFileInfo::exists(from) || (QFileInfo::exists(to) && (!refresh || SameContents(from, to))))
                continue;
            if (auto error = CopyFileSafely(from, to)) return error;
        }
        return std::nullopt;
    };
    for (auto error : {copy(kSeededFiles, false), copy(kDatabaseTemplates, false), copy(kProgramFiles, true)})
        if (error) return error;

    const QString dbName = TariffConnection::fileName();
    const QString from = installed.filePath(dbName), to = user.filePath(dbName);
    const QString stampFile = user.filePath(QLatin1String(kInstalledStampFile));
    if (!QFileInfo::exists(from)) return std::nullopt;
    const std::optional<DatabaseStamp> offered = ReadDatabaseStamp(from);
    if (!QFileInfo::exists(to)) return TakeInstalledDatabase(from, to, stampFile, offered);
    // The user's copy is replaced only while it is the one we put there: a restored database
    // (and the templates restored with it) stays.
    const std::optional<DatabaseStamp> taken = ReadStampFile(stampFile);
    if (offered && taken && offered->isNewerThan(*taken) && ReadDatabaseStamp(to) == taken) {
        if (auto error = copy(kDatabaseTemplates, true)) return error;
        return TakeInstalledDatabase(from, to, stampFile, offered);
    }
    return std::nullopt;
}

ProgramFolder ChooseProgramFolder(const QString& programsFolder)
{
    ProgramFolder result;
    if (!IsInstalledFolder(programsFolder)) {
        result.folder = programsFolder;
        return result;
    }
    result.folder = PerUserFolder();
    if (auto error = PreparePerUserFolder(programsFolder, result.folder)) result.error = *error;
    return result;
}

}  // namespace zy
