#pragma once
// Where the program folder is. A folder the user may write (the build's app folder, a copy on
// a USB stick) is the program folder itself. An installed, read-only folder is not: each user
// then gets a folder of their own under $XDG_DATA_HOME, filled from the installed one.

#include <QString>

#include <optional>

namespace zy {

// Put into the installed folder by the install step: that folder is never written, even by a
// user (root) who could.
inline constexpr const char* kInstalledMarker = "zy2004-installed";
// Kept in the per-user folder: which installed database it was last filled from.
inline constexpr const char* kInstalledStampFile = "installed-db.txt";

// The vintage and build time of a tariff database, from its meta table.
struct DatabaseStamp {
    QString vintage;
    QString buildTime;

    bool operator==(const DatabaseStamp&) const = default;
    // Later vintage first, then later build (ISO times in UTC sort as text).
    bool isNewerThan(const DatabaseStamp& other) const;
};

std::optional<DatabaseStamp> ReadDatabaseStamp(const QString& databaseFile);

// True when `folder` holds the install marker, or the user can write neither to it nor to a
// settings file in it.
bool IsInstalledFolder(const QString& folder);

// $XDG_DATA_HOME/zy2004, or ~/.local/share/zy2004 when XDG_DATA_HOME is unset or relative.
QString PerUserFolder();

// Fills `userFolder` from `installedFolder`: files it lacks are copied; help, tips and
// deploy.ini follow the installed ones; a newer installed database, with the workbook templates
// saved and restored beside it, replaces the user's copies only while the database is the one
// last installed (not one the user restored). Settings, input.xls and output.xls are never
// touched once there. Returns the reason when the folder cannot be made or filled.
std::optional<QString> PreparePerUserFolder(const QString& installedFolder, const QString& userFolder);

struct ProgramFolder {
    QString folder;
    QString error;  // set when the per-user folder could not be prepared
};

// The program folder for programs that live in `programsFolder`.
ProgramFolder ChooseProgramFolder(const QString& programsFolder);

}  // namespace zy
