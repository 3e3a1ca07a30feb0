#include "settings/restore_journal.h"

#include "core/safe_file.h"
#include "settings/backup_restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cstdio>
#endif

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

namespace {

bool SameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        if (x != y || x.isEmpty()) return false;
    }
    return fb.atEnd();
}

// The kept copy goes back under the program's name. A second name for the copy, renamed over
// the file, needs no free space: a restore that failed for a full disk can still undo itself.
// The settings file is copied: it may later be written in place, which must not change the copy.
std::optional<QString> PutBack(const QString& kept, const QString& target, bool mayShare)
{
#ifdef Q_OS_UNIX
    if (mayShare) {
        const QString temporary = target + QStringLiteral(".putback");
        QFile::remove(temporary);
        if (::link(QFile::encodeName(kept).constData(), QFile::encodeName(temporary).constData()) == 0) {
            if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) ==
                0)
                return std::nullopt;
            QFile::remove(temporary);
        }
    }
#else
    Q_UNUSED(mayShare);
#endif
    return CopyFileSafely(kept, target);
}

}  // namespace

std::optional<QString> RollBackRestore(const QString& programFolder, const QString& safetyFolder,
                                       const QStringList& kept)
{
    for (const BackupFile& f : BackupSet()) {
        const QString current = FileInFolder(programFolder, f.programName);
        // A read-only file was never overwritten.
        if (IsReadOnlyFile(current)) continue;
        if (kept.contains(f.programName)) {
            const QString copy = QDir(safetyFolder).filePath(f.backupName);
            // A file the restore never got to (or failed to replace) is the old one still.
            if (SameContent(copy, current)) continue;
            if (auto error = PutBack(copy, current, f.programName != QLatin1String("zy2004.ini")))
                return error;
        } else if (QFileInfo::exists(current) && !QFile::remove(current)) {
            return QStringLiteral("無法刪除檔案 %1").arg(QDir::toNativeSeparators(current));
        }
    }
    // The journal goes only when the old set is back whole.
    for (const QString& name : kept) {
        const QString current = FileInFolder(programFolder, name);
        const auto f = std::find_if(BackupSet().begin(), BackupSet().end(),
                                    [&](const BackupFile& b) { return b.programName == name; });
        if (f == BackupSet().end() || IsReadOnlyFile(current)) continue;
        if (!SameContent(QDir(safetyFolder).filePath(f->backupName), current))
            return QStringLiteral("檔案 %1 與恢復前的副本不同").arg(QDir::toNativeSeparators(current));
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
