#pragma once
// The engine side of start-up and shut-down: required files, window geometry, display
// settings and the state written at exit.

#include "core/records.h"

#include <QSize>
#include <QString>
#include <optional>

namespace zy {

// True for an ordinary file (not a folder, not hidden); false on any error.
bool FileExists(const QString& path);

// The message for the first required file missing from the folder, in the order
// "Ftzy41.zyt", "input.xls", "input.dat", "output.dat"; nullopt when all are there.
std::optional<QString> MissingRequiredFile(const QString& programFolder);

// Section "Form" of the settings, with the screen size in twips for the size limits.
WindowGeometry ReadWindowGeometry(const QString& programFolder, QSize screenTwips);

// The three font groups with their defaults; a value that is no number keeps the field's
// previous value (0 at start-up).
DisplaySettings ReadDisplaySettings(const QString& programFolder);

// The remembered audit choices of section "RESult".
AuditChoices ReadAuditChoices(const QString& programFolder);

// Writes "Form"/"left", "Form"/"top", the "RESult" keys and, unless the audit window is
// minimised, "Form"/"wide" and "Form"/"height". Stops at the first key it cannot write and
// returns its description.
std::optional<QString> SaveState(const QString& programFolder, const WindowGeometry& geometry,
                                 const AuditChoices& choices, bool minimised, int widthTwips,
                                 int heightTwips);

}  // namespace zy
