#pragma once
// The display settings as the settings dialog reads, writes and resets them.

#include "core/records.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace zy {

// The faces the dialog offers in each of its three lists, in this order.
const QStringList& OfferedFaces();

// Reads the three font groups again from the folder's settings file into `settings`, with
// 12 points as the size default of every group; a value that is no number keeps the field.
void ReloadDisplaySettings(const QString& programFolder, DisplaySettings& settings);

// A size box's text as whole points; nullopt when it is no number or no usable size.
std::optional<int> ParseFontSize(const QString& text);

// Writes "TXTfont", "tablefont" and "hfont" in that order, five keys each, skipping a group
// without a face. Stops at the first key the file refuses and returns the description.
std::optional<QString> WriteDisplaySettings(const QString& programFolder, const DisplaySettings& settings);

// The defaults the dialog restores: 標準體 everywhere, text and table 12 points, the code
// list 11 points, nothing bold or italic, all black.
DisplaySettings DefaultDisplaySettings();

// Where the audit window goes when the defaults are restored: 10000 x 7200 twips, centred
// on the screen, left and top 0 where centring would not put them right of or below 0.
WindowGeometry DefaultWindowPlace(QSize screenTwips);

// Copies the empty input workbook "input.dat" over "input.xls"; false when it could not.
bool RestoreInputWorkbook(const QString& programFolder);

}  // namespace zy
