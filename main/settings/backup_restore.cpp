#include "settings/backup_restore.h"

#include "core/records.h"
#include "core/safe_file.h"
#include "core/startup.h"
#include "core/tariff_schema.h"
#include "settings/restore_journal.h"
#include "workbook/xls_check.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zy {

namespace {

const QString kDatabaseBackup = QStringLiteral("comfitess.bak");
const QString kSettingsFile = QStringLiteral("zy2004.ini");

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
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return exact;
}

namespace {

std::optional<QString> WriteEmptyFile(const QString& path)
{
    return WriteFileSafely(path, QByteArray());
}

}  // namespace

QString SafetyFolderName(const QTime& time)
{
    // The number as the platform writes a single-precision value: 7 significant digits.
    const float seconds = static_cast<float>(time.msecsSinceStartOfDay() / 1000.0);
    return QStringLiteral("back") + QString::number(static_cast<double>(seconds), 'g', 7);
}

namespace {

// The database engine may say a lot; the user gets its first line.
QString OneLine(const QString& text)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    QString first = lines.isEmpty() ? QStringLiteral("無法讀取") : lines.first().trimmed();
    if (first.size() > 160) first = first.left(160) + QStringLiteral("…");
    if (lines.size() > 1) first += QStringLiteral("（另有 %1 項）").arg(lines.size() - 1);
    return first;
}

}  // namespace

std::optional<QString> CheckTariffDatabase(const QString& path)
{
    try {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement check(db, "PRAGMA quick_check");
        QStringList problems;
        while (check.executeStep()) problems << QString::fromStdString(check.getColumn(0).getString());
        if (problems != QStringList{QStringLiteral("ok")}) return OneLine(problems.join(QLatin1Char('\n')));
        // Every table and column the program reads.
        for (const TableDef& table : TariffTables()) {
            if (!db.tableExists(table.name))
                return QStringLiteral("沒有資料表 %1").arg(QLatin1String(table.name));
            SQLite::Statement info(db, std::string("PRAGMA table_info(\"") + table.name + "\")");
            QStringList have;
            while (info.executeStep()) have << QString::fromStdString(info.getColumn(1).getString());
            for (const ColumnDef& column : table.columns)
                if (!have.contains(QLatin1String(column.name), Qt::CaseInsensitive))
                    return QStringLiteral("資料表 %1 沒有欄位 %2")
                        .arg(QLatin1String(table.name), QLatin1String(column.name));
        }
    } catch (const std::exception& e) {
        return OneLine(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

std::optional<QString> CheckWorkbookTemplate(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return f.errorString();
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) return QStringLiteral("檔案是空的");
    // A workbook cut short (a copy onto a full disk) declares more than it holds.
    static const QByteArray kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (bytes.startsWith(kCompound) && (bytes.size() < 1024 || CheckXlsFile(bytes) != XlsCheck::Ok))
        return QStringLiteral("活頁簿不完整或已損壞");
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
    if (!FileExists(database)) return QStringLiteral("找不到備份檔案,恢復不成功!");
    for (const BackupFile& f : BackupSet())
        if (!FileExists(FileInFolder(backupFolder, f.backupName)))
            return QStringLiteral("備份不完整：找不到%1,恢復不成功!")
                .arg(Shown(QDir(backupFolder).filePath(f.backupName)));
    if (auto why = CheckTariffDatabase(database))
        return QStringLiteral("備份的資料庫%1無法打開或已損壞（%2）,恢復不成功!").arg(Shown(database), *why);
    for (const BackupFile& f : BackupSet()) {
        if (!f.programName.endsWith(QLatin1String(".dat"))) continue;
        const QString path = FileInFolder(backupFolder, f.backupName);
        if (auto why = CheckWorkbookTemplate(path))
            return QStringLiteral("備份的範本%1無法使用（%2）,恢復不成功!").arg(Shown(path), *why);
    }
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
        if (QFileInfo::exists(dir.filePath(candidate))) continue;
        if (dir.mkdir(candidate)) return dir.filePath(candidate);
        break;
    }
    *error = QStringLiteral("無法建立資料夾 %1").arg(Shown(dir.filePath(name)));
    return std::nullopt;
}

}  // namespace

RestoreOutcome RestoreDatabase(const RestoreRun& run, const QString& backupFolder)
{
    Desktop& desktop = *run.desktop;
    if (backupFolder.isEmpty()) return RestoreOutcome::Refused;
    if (auto refusal = RefuseBackup(backupFolder)) {
        Show(desktop, *refusal, MessageIcon::Warning);
        return RestoreOutcome::Refused;
    }

    // Until the first file of the program folder is overwritten, a failure leaves the run
    // as it was, with its connection open again.
    run.db->close();
    // Every data file is replaced whole or not at all, so whatever stopped the restore, the
    // program folder holds a whole database, and the program goes on with it.
    auto fail = [&](const QString& error, bool) {
        run.db->open(run.programFolder);
        Show(desktop, error, MessageIcon::Critical);
        return RestoreOutcome::Failed;
    };
    if (run.saveState)
        if (auto error = run.saveState()) return fail(*error, true);

    QString error;
    const auto safety = MakeSafetyFolder(run.programFolder, desktop.now().time(), &error);
    if (!safety) return fail(error, true);
    QStringList kept;
    for (const BackupFile& f : BackupSet()) {
        const QString current = FileInFolder(run.programFolder, f.programName);
        if (!QFileInfo::exists(current)) continue;  // nothing to keep
        if (auto e = CopyFileSafely(current, QDir(*safety).filePath(f.backupName))) return fail(*e, true);
        kept << f.programName;
    }
    // From here on a stop half-way is put right: now by putting the old files back, after a
    // kill at the next start.
    if (auto e = WriteRestoreJournal(run.programFolder, *safety, kept)) return fail(*e, true);

    bool settingsKept = false;
    int restored = 0;
    for (const BackupFile& f : BackupSet()) {
        const QString target = FileInFolder(run.programFolder, f.programName);
        if (f.programName == kSettingsFile && IsReadOnlyFile(target)) {
            settingsKept = true;  // made read-only on purpose: the others go on
            continue;
        }
        if (auto e = CopyFileSafely(FileInFolder(backupFolder, f.backupName), target)) {
            if (auto rollBack = RollBackRestore(run.programFolder, *safety, kept))
                return fail(*e + QStringLiteral("\r\n") + *rollBack +
                                QStringLiteral("\r\n恢復不成功，原文件已備份到%1目錄。").arg(Shown(*safety)),
                            false);
            return fail(*e + (restored == 0 ? QStringLiteral("\r\n恢復不成功，程式資料夾中的檔案都沒有改變。")
                                            : QStringLiteral("\r\n恢復不成功，原來的檔案已放回。")),
                        true);
        }
        ++restored;
        if (run.afterFileRestored) run.afterFileRestored(restored);
    }
    QFile::remove(RestoreJournalPath(run.programFolder));
    if (settingsKept)
        Show(desktop,
             QStringLiteral("設定檔%1是唯讀檔案，無法恢復；其他檔案已恢復。")
                 .arg(Shown(FileInFolder(run.programFolder, kSettingsFile))),
             MessageIcon::Warning);

    Show(desktop,
         QStringLiteral("資料庫恢復成功！原文件已備份到") + Shown(*safety) + QStringLiteral("目錄，") +
             QStringLiteral("\r\n") + QStringLiteral("系統將重新運行稅則通查助理工具2004"),
         MessageIcon::Information);
    desktop.startProgram(QStringLiteral("rezy"));
    if (run.endProgram) run.endProgram();
    return RestoreOutcome::Restarted;
}

}  // namespace zy
