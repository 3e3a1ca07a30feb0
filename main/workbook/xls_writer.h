#pragma once
// Writes Excel 97-2003 workbooks (.xls): BIFF8 records in a compound document.

#include "workbook/workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zy {

// Writes the sheets, in order, to `path`. Per sheet: the column names as a bold first row,
// then the rows; texts (Unicode: a lone surrogate stored as U+FFFD, U+0000 left out),
// numbers as doubles, empty cells and empty texts left out (an empty text reads back as an
// empty cell); columns as wide as their longest entry, within limits. The file is written under a temporary
// name and renamed when complete, so a failure (false, `error` set) leaves nothing new under `path` and a
// file that was there untouched. Refused: no sheet, a sheet name Excel does not take, more than 65,536 rows
// or 256 columns, a number that is infinite or not a number, a text too long to end in the record after the
// one it starts in (about 8,200 characters), which FreeXL could not read back.
bool WriteWorkbook(const QString& path, const std::vector<Worksheet>& sheets, QString* error);

// A workbook of one sheet written as its rows come, for a run that saves what it has now and
// then: each row is encoded when it is appended (its records kept in a temporary file, its texts
// in the shared string table), so the rows are not held as cells and a save only copies what is
// encoded. save() writes, as WriteWorkbook does (and byte for byte what it would write for the
// same sheet), the header row and every row appended so far.
class WorkbookSpool {
public:
    WorkbookSpool(const QString& sheetName, const QStringList& columns);
    ~WorkbookSpool();
    WorkbookSpool(const WorkbookSpool&) = delete;
    WorkbookSpool& operator=(const WorkbookSpool&) = delete;

    // False, with `error` set and nothing appended, for a row WriteWorkbook would refuse (one
    // too many for the sheet, too wide, a cell it cannot store).
    bool append(const std::vector<WorkbookCell>& cells, QString* error);
    bool save(const QString& path, QString* error);
    // Data rows appended.
    int rowCount() const;
    // Whether the rows are encoded into a temporary file (otherwise in memory: the file could
    // not be made or stopped taking them).
    bool spooledToFile() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

// Why a cell cannot go into a workbook (a text too long for a cell, a number that is not
// finite); empty when it can.
QString CellStorageProblem(const WorkbookCell& cell);

namespace xls {

// The BIFF8 workbook stream of the sheets (no checks: WriteWorkbook checks first).
QByteArray WorkbookStream(const std::vector<Worksheet>& sheets);

// A compound document holding the single stream `streamName`; a stream shorter than
// 4096 bytes is padded with zeros to that size, so it never needs the mini stream.
QByteArray CompoundDocument(const QString& streamName, QByteArray stream);

}  // namespace xls

}  // namespace zy
