#pragma once
// The note a restore keeps in the program folder while it overwrites the data files. A
// restore that is stopped half-way (the program killed, the machine off) leaves it behind,
// and the next start puts the files of the safety folder back, so the program never runs
// on a mix of old and restored files.

#include <QString>
#include <QStringList>

#include <optional>

namespace zy {

// The program folder's "restore.journal".
QString RestoreJournalPath(const QString& programFolder);

// Written before the first data file is overwritten: the safety folder (its name inside the
// program folder) and the program files it holds a copy of. The error, or nullopt.
std::optional<QString> WriteRestoreJournal(const QString& programFolder, const QString& safetyFolder,
                                           const QStringList& kept);

// Puts the kept files back from the safety folder and removes the files that were not there
// before the restore; then removes the journal. The error, or nullopt.
std::optional<QString> RollBackRestore(const QString& programFolder, const QString& safetyFolder,
                                       const QStringList& kept);

// At start-up: when a journal is left, the files are put back. The message for the user, or
// nullopt when no restore was left half-done.
std::optional<QString> FinishInterruptedRestore(const QString& programFolder);

}  // namespace zy
