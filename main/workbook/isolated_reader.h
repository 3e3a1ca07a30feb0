#pragma once
// Reading a workbook that a user brought: in a child process (the program's own zytool,
// command "read-sheet"), under a time and a memory limit, so that a damaged or hostile file
// that makes a reader crash, hang or eat memory costs one message and not the program.

#include "workbook/workbook.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace zy {

// In this process: the .xls or the .xlsx reader, chosen by the file's first bytes. What the
// child runs; the program itself uses it only for its own freshly written workbooks.
std::optional<Worksheet> ReadAnyWorksheet(const QString& path, const QString& sheetName, QString* error);

struct IsolatedReadOptions {
    QString tool;                          // the zytool program
    int timeoutMs = 60000;                 // wall clock
    qint64 memoryBytes = qint64(2) << 30;  // address space of the child
    // Called about every 50 ms while the child reads (the windows repaint meanwhile).
    std::function<void()> whileWaiting;
};

// ReadAnyWorksheet run in a child process. The child's own messages (no such file, no such
// sheet, not a workbook) come back as they are; a crash, a limit, a timeout or an answer that
// cannot be understood gives one message beginning "無法讀取 '<file>'".
std::optional<Worksheet> ReadWorksheetIsolated(const QString& path, const QString& sheetName,
                                               const IsolatedReadOptions& options, QString* error);

// zytool beside the running program.
QString ZytoolPath();

// Whether the child's address space is limited in this build (AddressSanitizer needs more
// address space than any sensible limit, so sanitizer builds leave it out).
bool ChildMemoryLimited();

// The child's answer on standard output: a sheet or a message, every text with its byte
// length before it, numbers as the bits of the double, closed by an end mark.
QByteArray EncodeSheetAnswer(const Worksheet& sheet);
QByteArray EncodeErrorAnswer(const QString& message);

struct SheetAnswer {
    enum class Kind { Sheet, Error, Malformed } kind = Kind::Malformed;
    Worksheet sheet;
    QString message;
};
SheetAnswer DecodeSheetAnswer(const QByteArray& bytes);

// Exit status of "zytool read-sheet": the sheet, a message, the memory ran out.
constexpr int kReadSheetOk = 0;
constexpr int kReadSheetMessage = 1;
constexpr int kReadSheetOutOfMemory = 3;

}  // namespace zy
