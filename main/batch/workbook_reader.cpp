#include "batch/workbook_reader.h"

#include "core/text_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <vector>

#include <freexl.h>

namespace zy {

namespace {

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString Damaged(const QString& path)
{
    return QStringLiteral("'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。").arg(Shown(path));
}

// FreeXL wants its handle closed even after a failed open.
class FreeXlHandle {
public:
    ~FreeXlHandle()
    {
        if (handle_)
            freexl_close(handle_);
    }
    const void** out() { return &handle_; }
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

quint32 U32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 U16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// The sectors of one chain of a compound document, joined; empty when the chain is broken.
QByteArray ReadChain(const QByteArray& file, const std::vector<quint32>& fat, quint32 start, int sectorSize)
{
    QByteArray out;
    for (quint32 s = start, steps = 0; s < fat.size(); s = fat[s], ++steps) {
        const qsizetype at = qsizetype(s + 1) * sectorSize;
        if (steps > fat.size() || at + sectorSize > file.size())
            return {};
        out.append(file.constData() + at, sectorSize);
    }
    return out;
}

// The "Workbook" stream of a compound document; empty when there is none or it is too
// small to leave the mini stream.
QByteArray WorkbookStreamOf(const QByteArray& file)
{
    if (file.size() < 512 || !file.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return {};
    const int shift = U16(file, 0x1E);
    if (shift != 9 && shift != 12)
        return {};
    const int sectorSize = 1 << shift;
    const int idsPerSector = sectorSize / 4;
    std::vector<quint32> fatSectors;
    for (int i = 0; i < 109; ++i)
        fatSectors.push_back(U32(file, 0x4C + 4 * i));
    quint32 difat = U32(file, 0x44);
    for (quint32 n = U32(file, 0x48); n > 0 && difat < 0xFFFFFFFA; --n) {
        const qsizetype at = qsizetype(difat + 1) * sectorSize;
        if (at + sectorSize > file.size())
            return {};
        for (int i = 0; i < idsPerSector - 1; ++i)
            fatSectors.push_back(U32(file, at + 4 * i));
        difat = U32(file, at + 4 * (idsPerSector - 1));
    }
    std::vector<quint32> fat;
    for (quint32 s : fatSectors) {
        const qsizetype at = qsizetype(s + 1) * sectorSize;
        if (s >= 0xFFFFFFFA || at + sectorSize > file.size())
            continue;
        for (int i = 0; i < idsPerSector; ++i)
            fat.push_back(U32(file, at + 4 * i));
    }
    const QByteArray dir = ReadChain(file, fat, U32(file, 0x30), sectorSize);
    for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
        const int nameBytes = std::min<int>(U16(dir, at + 0x40), 64);
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + at),
                                                std::max(0, nameBytes / 2 - 1));
        if (dir[at + 0x42] != 2 || name.compare(QStringLiteral("Workbook"), Qt::CaseInsensitive) != 0)
            continue;
        const quint32 size = U32(dir, at + 0x78);
        if (size < U32(file, 0x38))
            return {};
        return ReadChain(file, fat, U32(dir, at + 0x74), sectorSize).left(size);
    }
    return {};
}

// FreeXL 1.0.6 completes a shared string that crosses a record boundary from the next
// record alone, reading past that record when the string goes on beyond it. Such a
// workbook (a cell of more than about 8,000 characters) is refused before FreeXL sees it.
bool HasTextFreeXlCannotRead(const QByteArray& file)
{
    const QByteArray stream = WorkbookStreamOf(file);
    // The shared string table and its CONTINUE records.
    std::vector<QByteArray> records;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = U16(stream, at);
        const quint16 size = U16(stream, at + 2);
        if (at + 4 + size > stream.size())
            break;
        if (type == 0x00FC || (type == 0x003C && !records.empty()))
            records.push_back(stream.mid(at + 4, size));
        else if (!records.empty())
            break;
        at += 4 + size;
    }
    if (records.empty() || records[0].size() < 8)
        return false;
    qsizetype pos = 8;
    for (size_t r = 0; r < records.size(); ++r) {
        const QByteArray& rec = records[r];
        qsizetype nextPos = 0;
        while (pos + 3 <= rec.size()) {
            const quint16 chars = U16(rec, pos);
            const quint8 flags = static_cast<quint8>(rec[pos + 2]);
            pos += 3;
            qsizetype extra = 0;  // formatting runs and East Asian phonetic data after the text
            if ((flags & 0x08) && pos + 2 <= rec.size()) {
                extra += 4 * qsizetype(U16(rec, pos));
                pos += 2;
            }
            if ((flags & 0x04) && pos + 4 <= rec.size()) {
                extra += U32(rec, pos);
                pos += 4;
            }
            const int width = (flags & 0x01) ? 2 : 1;
            const qsizetype here = std::max<qsizetype>(0, rec.size() - pos) / width;
            if (chars <= here) {
                pos += qsizetype(chars) * width + extra;
                continue;
            }
            if (r + 1 >= records.size())
                return false;
            const QByteArray& next = records[r + 1];
            const int nextWidth = !next.isEmpty() && (next[0] & 0x01) ? 2 : 1;
            nextPos = 1 + qsizetype(chars - here) * nextWidth;
            if (nextPos > next.size())
                return true;
            nextPos += extra;
            break;
        }
        pos = nextPos;
    }
    return false;
}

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
        return WorkbookCell::fromText(QString::fromUtf8(value.value.text_value ? value.value.text_value : ""));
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
        if (error)
            *error = text;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return fail(QStringLiteral("找不到檔案 '%1'。").arg(Shown(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("無法讀取檔案 '%1'：%2").arg(Shown(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return fail(QStringLiteral("'%1' 是 Excel 2007 以後的活頁簿（.xlsx），請另存為 Excel 97-2003 活頁簿（.xls）。")
                        .arg(Shown(path)));

    if (HasTextFreeXlCannotRead(bytes))
        return fail(QStringLiteral("'%1' 中有儲存格的文字太長（超過約 8000 字），無法讀取。").arg(Shown(path)));

    FreeXlHandle xls;
    if (freexl_open(QFile::encodeName(path).constData(), xls.out()) != FREEXL_OK)
        return fail(Damaged(path));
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
        const QString name = QString::fromUtf8(raw);
        if (name.compare(sheetName, Qt::CaseInsensitive) == 0) {
            found = static_cast<int>(i);
            foundName = name;
        }
    }
    if (found < 0)
        return fail(QStringLiteral("活頁簿 '%1' 中沒有名為 '%2' 的工作表。").arg(Shown(path), sheetName));

    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_select_active_worksheet(xls.get(), static_cast<unsigned short>(found)) != FREEXL_OK
        || freexl_worksheet_dimensions(xls.get(), &rowCount, &columnCount) != FREEXL_OK)
        return fail(Damaged(path));

    Worksheet sheet;
    sheet.name = foundName;
    std::vector<WorkbookCell> row(columnCount);
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(xls.get(), r, c, &value) != FREEXL_OK)
                return fail(Damaged(path));
            row[c] = ToCell(value);
        }
        if (r == 0) {
            for (const WorkbookCell& cell : row)
                sheet.columns.append(HeaderText(cell));
        } else {
            sheet.rows.push_back(row);
        }
    }
    return sheet;
}

std::optional<std::vector<int>> FindColumns(const Worksheet& sheet, const QStringList& names, QString* error)
{
    std::vector<int> positions;
    for (const QString& name : names) {
        const int at = sheet.column(name);
        if (at < 0) {
            if (error)
                *error = QStringLiteral("工作表 '%1' 中沒有名為 '%2' 的欄。").arg(sheet.name, name);
            return std::nullopt;
        }
        positions.push_back(at);
    }
    return positions;
}

}  // namespace zy
