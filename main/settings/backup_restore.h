#pragma once
// Backup of the program's data files to a folder of the user's choice, and the restore
// from such a folder, which keeps the current files in a safety folder and restarts the
// program through rezy.

#include "core/desktop.h"
#include "core/safe_file.h"
#include "core/tariff_db.h"

#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace zy {

struct BackupFile {
    QString programName;  // in the program folder
    QString backupName;   // in a backup folder and in a safety folder
};

// The data files in the order they are copied.
const QList<BackupFile>& BackupSet();

// The entry of `folder` named `name` without regard to letter case (the exact spelling
// first); folder + name when there is none.
QString FileInFolder(const QString& folder, const QString& name);

// "back" followed by the seconds since midnight as a single-precision number ("back34567.89").
QString SafetyFolderName(const QTime& time);

// Checks that a file opens as a tariff database with every table and column the program
// reads; the reason, in one line, when it does not.
std::optional<QString> CheckTariffDatabase(const QString& path);

// Checks that a backed-up workbook template is whole (not empty, not cut short); the reason.
std::optional<QString> CheckWorkbookTemplate(const QString& path);

// Copies the data files to the folder under their backup names, then "備份成功!"; the first
// failing copy shows its description instead. True when every file was copied.
bool BackupDatabase(const QString& programFolder, const QString& backupFolder, Desktop& desktop);

struct RestoreRun {
    QString programFolder;
    TariffConnection* db = nullptr;
    Desktop* desktop = nullptr;
    // Writes the window geometry and the audit choices (SaveState); the error, or nullopt.
    std::function<std::optional<QString>()> saveState;
    // Ends the program at once, without any unload handler.
    std::function<void()> endProgram;
    // Called after each file copied over the program folder's (1, 2, ...); tests stop there.
    std::function<void(int restored)> afterFileRestored;
};

enum class RestoreOutcome {
    Refused,    // the backup folder is empty, incomplete or holds no usable database: nothing changed
    Failed,     // an error after the checks; its description was shown
    Restarted,  // restored; rezy was asked to start and the program ended
};

// The restore from `backupFolder` (ending in a separator). `desktop.now()` names the safety folder.
RestoreOutcome RestoreDatabase(const RestoreRun& run, const QString& backupFolder);

}  // namespace zy
