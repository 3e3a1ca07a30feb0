#include "settings/backup_restore.h"

#include "core/records.h"
#include "core/startup.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zy {

namespace {

const QString kDatabaseBackup = QStringLiteral("comfitess.bak");
const QString kSettingsFile = QStringLiteral("zy2004.ini");

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

void Show(Desktop& desktop, const QString& text, MessageIcon icon)
{
    desktop.message(kAppTitle, text, icon);
}

}  // namespace

const QList<BackupFile>& BackupSet()
{
    static const QList<BackupFile> set = {
        {QStringLiteral("Ftzy41.zyt"), kDatabaseBackup},
        {QStringLiteral("input.dat"), QStringLiteral("input.bak")},
        {QStringLiteral("output.dat"), QStringLiteral("output.bak")},
        {QStringLiteral("outputE.dat"), QStringLiteral("outpute.bak")},
        {kSettingsFile, QStringLiteral("zy2004.bak")},
    };
    return set;
}

QString FileInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return exact;
}

std::optional<QString> CopyFileSafely(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("無法讀取檔案 %1：%2").arg(Native(from), in.errorString());
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("無法寫入檔案 %1：%2").arg(Native(to), out.errorString());
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            const QString why = out.errorString();
            out.cancelWriting();
            return QStringLiteral("無法寫入檔案 %1：%2").arg(Native(to), why);
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return QStringLiteral("無法讀取檔案 %1：%2").arg(Native(from), in.errorString());
    }
    if (!out.commit())
        return QStringLiteral("無法寫入檔案 %1：%2").arg(Native(to), out.errorString());
    return std::nullopt;
}

namespace {

std::optional<QString> WriteEmptyFile(const QString& path)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !out.commit())
        return QStringLiteral("無法寫入檔案 %1：%2").arg(Native(path), out.errorString());
    return std::nullopt;
}

}  // namespace

QString SafetyFolderName(const QTime& time)
{
    // The number as the platform writes a single-precision value: 7 significant digits.
    const float seconds = static_cast<float>(time.msecsSinceStartOfDay() / 1000.0);
    return QStringLiteral("back") + QString::number(static_cast<double>(seconds), 'g', 7);
}

std::optional<QString> CheckTariffDatabase(const QString& path)
{
    try {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
        const std::string check = db.execAndGet("PRAGMA quick_check").getString();
        if (check != "ok")
            return QString::fromStdString(check);
        for (const char* table : {"zy", "list8"})
            if (!db.tableExists(table))
                return QStringLiteral("沒有資料表 %1").arg(QLatin1String(table));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

bool BackupDatabase(const QString& programFolder, const QString& backupFolder, Desktop& desktop)
{
    for (const BackupFile& f : BackupSet()) {
        const QString from = FileInFolder(programFolder, f.programName);
        const QString to = FileInFolder(backupFolder, f.backupName);
        std::optional<QString> error;
        if (f.programName == kSettingsFile && !QFileInfo::exists(from))
            error = WriteEmptyFile(to);  // no settings yet: the backup holds the defaults
        else
            error = CopyFileSafely(from, to);
        if (error) {
            Show(desktop, *error, MessageIcon::Critical);
            return false;
        }
    }
    Show(desktop, QStringLiteral("備份成功!"), MessageIcon::Information);
    return true;
}

namespace {

// The checks before anything is touched: the message for the user, or nullopt.
std::optional<QString> RefuseBackup(const QString& backupFolder)
{
    const QString database = FileInFolder(backupFolder, kDatabaseBackup);
    if (!FileExists(database))
        return QStringLiteral("找不到備份檔案,恢復不成功!");
    for (const BackupFile& f : BackupSet())
        if (!FileExists(FileInFolder(backupFolder, f.backupName)))
            return QStringLiteral("備份不完整：找不到%1,恢復不成功!").arg(Native(QDir(backupFolder).filePath(f.backupName)));
    if (auto why = CheckTariffDatabase(database))
        return QStringLiteral("備份的資料庫%1無法打開或已損壞（%2）,恢復不成功!").arg(Native(database), *why);
    return std::nullopt;
}

// A new folder named after the time; a suffix when a folder of that name is left from
// another day, so no earlier safety copy is overwritten.
std::optional<QString> MakeSafetyFolder(const QString& programFolder, const QTime& time, QString* error)
{
    const QDir dir(programFolder);
    const QString name = SafetyFolderName(time);
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1_%2").arg(name).arg(n);
        if (QFileInfo::exists(dir.filePath(candidate)))
            continue;
        if (dir.mkdir(candidate))
            return dir.filePath(candidate);
        break;
    }
    *error = QStringLiteral("無法建立資料夾 %1").arg(Native(dir.filePath(name)));
    return std::nullopt;
}

}  // namespace

RestoreOutcome RestoreDatabase(const RestoreRun& run, const QString& backupFolder)
{
    Desktop& desktop = *run.desktop;
    if (backupFolder.isEmpty())
        return RestoreOutcome::Refused;
    if (auto refusal = RefuseBackup(backupFolder)) {
        Show(desktop, *refusal, MessageIcon::Warning);
        return RestoreOutcome::Refused;
    }

    // Until the first file of the program folder is overwritten, a failure leaves the run
    // as it was, with its connection open again.
    run.db->close();
    auto fail = [&](const QString& error, bool reopen) {
        Show(desktop, error, MessageIcon::Critical);
        if (reopen)
            run.db->open(run.programFolder);
        return RestoreOutcome::Failed;
    };
    if (run.saveState)
        if (auto error = run.saveState())
            return fail(*error, true);

    QString error;
    const auto safety = MakeSafetyFolder(run.programFolder, desktop.now().time(), &error);
    if (!safety)
        return fail(error, true);
    for (const BackupFile& f : BackupSet()) {
        const QString current = FileInFolder(run.programFolder, f.programName);
        if (!QFileInfo::exists(current))
            continue;  // nothing to keep
        if (auto e = CopyFileSafely(current, QDir(*safety).filePath(f.backupName)))
            return fail(*e, true);
    }

    for (const BackupFile& f : BackupSet()) {
        if (auto e = CopyFileSafely(FileInFolder(backupFolder, f.backupName),
                                    FileInFolder(run.programFolder, f.programName)))
            return fail(*e + QStringLiteral("\r\n原文件已備份到%1目錄。").arg(Native(*safety)), false);
    }

    Show(desktop,
         QStringLiteral("資料庫恢復成功！原文件已備份到") + Native(*safety) + QStringLiteral("目錄，") +
             QStringLiteral("\r\n") + QStringLiteral("系統將重新運行稅則通查助理工具2004"),
         MessageIcon::Information);
    desktop.startProgram(QStringLiteral("rezy"));
    if (run.endProgram)
        run.endProgram();
    return RestoreOutcome::Restarted;
}

}  // namespace zy
