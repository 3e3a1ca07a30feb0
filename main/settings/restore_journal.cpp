#include "settings/restore_journal.h"

#include "core/safe_file.h"
#include "settings/backup_restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zy {

namespace {
const QString kSafetyKey = QStringLiteral("safety=");
const QString kKeptKey = QStringLiteral("kept=");
}  // namespace

QString RestoreJournalPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("restore.journal"));
}

std::optional<QString> WriteRestoreJournal(const QString& programFolder, const QString& safetyFolder,
                                           const QStringList& kept)
{
    QString text = kSafetyKey + QDir(programFolder).relativeFilePath(safetyFolder) + QStringLiteral("\n");
    for (const QString& name : kept) text += kKeptKey + name + QStringLiteral("\n");
    return WriteFileSafely(RestoreJournalPath(programFolder), text.toUtf8());
}

std::optional<QString> RollBackRestore(const QString& programFolder, const QString& safetyFolder,
                                       const QStringList& kept)
{
    for (const BackupFile& f : BackupSet()) {
        const QString current = FileInFolder(programFolder, f.programName);
        // A read-only file was never overwritten.
        if (IsReadOnlyFile(current)) continue;
        if (kept.contains(f.programName)) {
            if (auto error = CopyFileSafely(QDir(safetyFolder).filePath(f.backupName), current)) return error;
        } else if (QFileInfo::exists(current) && !QFile::remove(current)) {
            return QStringLiteral("無法刪除檔案 %1").arg(QDir::toNativeSeparators(current));
        }
    }
    if (!QFile::remove(RestoreJournalPath(programFolder)))
        return QStringLiteral("無法刪除檔案 %1")
            .arg(QDir::toNativeSeparators(RestoreJournalPath(programFolder)));
    return std::nullopt;
}

std::optional<QString> FinishInterruptedRestore(const QString& programFolder)
{
    QFile journal(RestoreJournalPath(programFolder));
    if (!journal.exists()) return std::nullopt;
    QString safety;
    QStringList kept;
    if (journal.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : journal.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(kSafetyKey))
                safety = line.mid(kSafetyKey.size());
            else if (line.startsWith(kKeptKey))
                kept << line.mid(kKeptKey.size());
        }
        journal.close();
    }
    const QString safetyFolder = QDir(programFolder).filePath(safety);
    const QString shown = QDir::toNativeSeparators(safetyFolder);
    // Only names of the data set and a folder inside the program folder are taken from it.
    bool sound =
        !safety.isEmpty() && !safety.contains(QLatin1String("..")) && QFileInfo(safetyFolder).isDir();
    for (const QString& name : kept)
        sound = sound && std::any_of(BackupSet().begin(), BackupSet().end(),
                                     [&](const BackupFile& f) { return f.programName == name; });
    if (!sound)
        return QStringLiteral(
                   "上次的資料庫恢復沒有完成，記錄檔 %1 已損壞，無法自動放回原來的檔案；"
                   "請從備份再恢復一次。")
            .arg(QDir::toNativeSeparators(journal.fileName()));
    if (auto error = RollBackRestore(programFolder, safetyFolder, kept))
        return QStringLiteral("上次的資料庫恢復沒有完成，放回原來的檔案時出錯：%1\r\n原文件在%2目錄中。")
            .arg(*error, shown);
    return QStringLiteral("上次的資料庫恢復沒有完成，已從%1目錄放回恢復前的檔案。").arg(shown);
}

}  // namespace zy
