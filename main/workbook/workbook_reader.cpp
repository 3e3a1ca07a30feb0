#include "workbook/workbook_reader.h"

#include "core/safe_file.h"
#include "core/text_util.h"
#include "workbook/xls_check.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include <freexl.h>

namespace zy {

namespace {

QString Damaged(const QString& path)
{
    return QStringLiteral("'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。").arg(Shown(path));
}

// FreeXL wants its handle closed even after a failed open.
class FreeXlHandle {
public:
    ~FreeXlHandle()
    {
        if (handle_) freexl_close(handle_);
    }
    const void** out() { return &handle_; }
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

WorkbookCell ToCell(const FreeXL_CellValue& value)
{
    switch (value.type) {
        case FREEXL_CELL_INT:
            return WorkbookCell::fromNumber(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return WorkbookCell::fromNumber(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return WorkbookCell::fromText(Utf8Text(value.value.text_value ? value.value.text_value : ""));
        default:
            return {};
    }
}

QString HeaderText(const WorkbookCell& cell)
{
    return cell.type == WorkbookCell::Type::Number ? FormatNumber(cell.number) : cell.text;
}

}  // namespace

std::optional<Worksheet> ReadWorksheet(const QString& path, const QString& sheetName, QString* error)
{
    auto fail = [&](const QString& text) -> std::optional<Worksheet> {
        if (error) *error = text;
        return std::nullopt;
    };
    QFile file(path);
    if (const std::optional<QString> refused = OpenRegularFile(file)) return fail(*refused);
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return fail(QStringLiteral(
                        "'%1' 是 Excel 2007 以後的活頁簿（.xlsx），請另存為 Excel 97-2003 活頁簿（.xls）。")
                        .arg(Shown(path)));

    switch (CheckXlsFile(bytes)) {
        case XlsCheck::Ok:
            break;
        case XlsCheck::Damaged:
            return fail(Damaged(path));
        case XlsCheck::TextTooLong:
            return fail(
                QStringLiteral("'%1' 中有儲存格的文字太長（超過約 8000 字），無法讀取。").arg(Shown(path)));
    }

    // FreeXL gives formula cells as empty: their results come from the file itself.
    std::optional<XlsSheetExtras> extras;
    FreeXlHandle xls;
    if (freexl_open(QFile::encodeName(path).constData(), xls.out()) != FREEXL_OK) return fail(Damaged(path));
    unsigned int sheetCount = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        return fail(Damaged(path));

    // Excel keeps sheet names unique whatever their letter case.
    int found = -1;
    QString foundName;
    for (unsigned int i = 0; i < sheetCount && i <= 0xFFFF && found < 0; ++i) {
        const char* raw = nullptr;
        if (freexl_get_worksheet_name(xls.get(), static_cast<unsigned short>(i), &raw) != FREEXL_OK || !raw)
            continue;
        const QString name = Utf8Text(raw);
        if (name.compare(sheetName, Qt::CaseInsensitive) == 0) {
            found = static_cast<int>(i);
            foundName = name;
        }
    }
    if (found < 0)
        return fail(QStringLiteral("活頁簿 '%1' 中沒有名為 '%2' 的工作表。").arg(Shown(path), sheetName));
    extras = ReadXlsSheetExtras(bytes, foundName);

    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_select_active_worksheet(xls.get(), static_cast<unsigned short>(found)) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.get(), &rowCount, &columnCount) != FREEXL_OK)
        return fail(Damaged(path));

    if (rowCount > 65536 || columnCount > 256)  // beyond the format: damaged
        return fail(Damaged(path));
    if (columnCount == 0) rowCount = 0;
    // The declared dimensions may reach far beyond the cells (a stray format at row 65536): rows
    // are kept up to their last cell, trailing empty rows dropped, and the sheet is as wide as its
    // widest row, so that the cost follows what the sheet holds.
    Worksheet sheet;
    sheet.name = foundName;
    std::vector<WorkbookCell> header, row(columnCount);
    size_t width = 0, usedRows = 0;
    for (unsigned int r = 0; r < rowCount; ++r) {
        size_t used = 0;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(xls.get(), r, c, &value) != FREEXL_OK) return fail(Damaged(path));
            row[c] = ToCell(value);
            if (row[c].isEmpty() && extras) {
                const auto formula = extras->formulas.find({int(r), int(c)});
                if (formula != extras->formulas.end()) row[c] = formula->second;
            }
            if (!row[c].isEmpty()) used = size_t(c) + 1;
        }
        width = std::max(width, used);
        if (r == 0) {
            header.assign(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(used));
        } else {
            sheet.rows.emplace_back(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(used));
            if (used > 0) usedRows = sheet.rows.size();
        }
    }
    sheet.rows.resize(usedRows);
    header.resize(width);
    for (const WorkbookCell& cell : header) sheet.columns.append(HeaderText(cell));
    for (std::vector<WorkbookCell>& r : sheet.rows) r.resize(width);
    if (extras) sheet.merged = std::move(extras->merged);
    return sheet;
}

std::optional<std::vector<int>> FindColumns(const Worksheet& sheet, const QStringList& names, QString* error)
{
    std::vector<int> positions;
    for (const QString& name : names) {
        const int at = sheet.column(name);
        if (at < 0) {
            if (error) *error = QStringLiteral("工作表 '%1' 中沒有名為 '%2' 的欄。").arg(sheet.name, name);
            return std::nullopt;
        }
        positions.push_back(at);
    }
    return positions;
}

}  // namespace zy
