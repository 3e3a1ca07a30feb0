#pragma once
// The batch workbook files of the program folder: the empty input template, an example
// input workbook and the two output templates.

#include <QString>
#include <QStringList>

#include <vector>

namespace zy {

// Columns of the "input" sheet, in the order the templates show them.
QStringList BatchInputColumns();

// What a cell of the "output" sheet holds.
enum class BatchValue {
    No,
    HsCode,
    Describe,
    Gist,
    Origin,
    Status,
    Unit,
    Memo,
    CustomsBase,
    DutyRate,
    VatRate,
    ExciseRate,
    Duty,
    Vat,
    Excise,
    ControlledEntries,  // the catalogue entries that name the row's line(s)
    RowMemo,            // every remark of the row: its input, its taxes
    OriginUsed,         // the listed country the row's origin text names; empty when none
    RowStatus,          // "ok", "check" or "refused", for a filter
    RemedyDuty,         // anti-dumping, countervailing and safeguard duties of the row
};

// One column of the "output" sheet: its name, whether only a run with the taxes has it, the input
// column whose cell it echoes (for messages that name the cell to fix; empty: none), its value, and
// whether an output sheet may lack it.
struct BatchOutputColumn {
    QString name;
    bool taxed = false;
    QString echoes;
    BatchValue value;
    bool optional = false;
};

// The output sheet's columns in order: the untaxed ones first.
const std::vector<BatchOutputColumn>& BatchColumns();
// Their names: all of them, or only the untaxed ones.
QStringList BatchOutputColumns(bool taxed = true);

// Writes "input.dat", "input.xls", "output.dat" and "outputE.dat" into the folder.
// False with `error` set when a file could not be written.
bool WriteBatchTemplates(const QString& folder, QString* error);

}  // namespace zy
