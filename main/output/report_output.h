#pragma once
// Report output that needs no window: the two text-file layouts, saving a report, and the
// word-processor hand-over as an RTF document.

#include "core/desktop.h"

#include <QDateTime>
#include <QString>

namespace zy {

inline const QString kReportTitle = QStringLiteral("稅則通查助理工具");

// "輸出時間：" followed by the date and time in the general format.
QString OutputTimeLine(const QDateTime& when);

// Plain report file: the report, CR LF, the time line, CR LF.
QString PlainReportFileText(const QString& reportText, const QDateTime& when);
// Title, report and time line joined with CR LF (what the word processor and the titled file get).
QString TitledReportText(const QString& reportText, const QDateTime& when);

// True when the text holds nothing but blanks (only blanks count: a line break is content).
bool IsBlankReport(const QString& reportText);

// Asks for a file name and writes the plain report file; reports success and errors.
void SaveReportText(Desktop& desktop, const QString& reportText);

// Writes the titled report file to path + ".txt". False on failure, with `error` naming the file
// and the reason.
bool WriteTitledReportFile(const QString& path, const QString& reportText, const QDateTime& when,
                           QString* error = nullptr);

// An RTF document holding the text (Unicode escapes, line breaks kept).
QByteArray ReportToRtf(const QString& text);

// Writes the text as an RTF document in WordHandOverFolder() and hands it to the word
// processor. Errors are silent.
// A document that cannot be written is not handed over; a message names the file and the reason.
void SendReportToWord(Desktop& desktop, const QString& text);

// The program's own folder for the documents handed to the word processor: "zy2004/word" in
// the user's cache folder (the temp folder when there is none).
QString WordHandOverFolder();
// Removes the hand-over documents older than a day; the program calls it at start-up.
void RemoveOldWordHandOvers(const QDateTime& now);

}  // namespace zy
