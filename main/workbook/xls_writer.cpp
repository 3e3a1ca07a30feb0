#include "workbook/xls_writer.h"

#include "core/safe_file.h"

#include "core/text_util.h"

#include <QDir>
#include <QHash>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace zy {

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxRecordData = 8224;  // longer records go on in CONTINUE records
// The longest text that always ends in the record after the one it starts in.
constexpr int kMaxStoredText = (kMaxRecordData - 3) / 2 + (kMaxRecordData - 1) / 2 - 1;

// Record types.
constexpr quint16 kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kDatemode = 0x0022,
                  kFont = 0x0031, kXf = 0x00E0, kStyle = 0x0293, kBoundsheet = 0x0085, kSst = 0x00FC,
                  kContinue = 0x003C, kExtsst = 0x00FF, kColinfo = 0x007D, kDimensions = 0x0200,
                  kRow = 0x0208, kLabelSst = 0x00FD, kNumber = 0x0203, kWindow2 = 0x023E;

// Cell formats: 15 style formats come first, as Excel expects; then the two the cells use.
constexpr quint16 kStyleXfCount = 15;
constexpr quint16 kPlainXf = 15;
constexpr quint16 kBoldXf = 16;
constexpr quint16 kBoldFont = 5;  // font index 4 does not exist in BIFF: the fifth FONT is 5

class Bytes {
public:
    QByteArray data;
    void u8(quint8 v) { data.append(static_cast<char>(v)); }
    void u16(quint16 v) { put(qToLittleEndian(v)); }
    void u32(quint32 v) { put(qToLittleEndian(v)); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(qToLittleEndian(bits));
    }
    void utf16(const QChar* s, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) u16(s[i].unicode());
    }
    void zeros(qsizetype n) { data.append(n, '\0'); }
    qsizetype size() const { return data.size(); }

private:
    template <typename T>
    void put(T v)
    {
        data.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

class Stream : public Bytes {
public:
    void record(quint16 type, const Bytes& body)
    {
        u16(type);
        u16(static_cast<quint16>(body.size()));
        data.append(body.data);
    }
};

Bytes Bof(quint16 kind)
{
    Bytes b;
    b.u16(0x0600);  // BIFF8
    b.u16(kind);    // 0x0005 workbook globals, 0x0010 worksheet
    b.u16(0x0DBB);  // build and year of the writing application
    b.u16(0x07CC);
    b.u32(0);  // file history
    b.u32(6);  // lowest BIFF version that can read it
    return b;
}

// A sheet or font name: 8-bit length, then the characters as UTF-16.
void ShortString(Bytes& b, const QString& s)
{
    b.u8(static_cast<quint8>(s.size()));
    b.u8(1);
    b.utf16(s.constData(), s.size());
}

Bytes Font(bool bold)
{
    Bytes b;
    b.u16(200);           // 10 pt in twips
    b.u16(bold ? 1 : 0);  // old readers take bold from here, the rest from the weight
    b.u16(0x7FFF);        // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);  // no super- or subscript
    b.u8(0);   // no underline
    b.u8(2);   // family: swiss
    b.u8(0);   // character set
    b.u8(0);
    ShortString(b, QStringLiteral("Arial"));
    return b;
}

Bytes Xf(quint16 font, bool style)
{
    Bytes b;
    b.u16(font);
    b.u16(0);                        // number format "General"
    b.u16(style ? 0xFFF5 : 0x0001);  // locked; a style has no parent, a cell's parent is style 0
    b.u8(0x20);                      // aligned to the bottom
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0 : (font == 0 ? 0 : 0x08));  // a cell format that sets its own font says so
    b.u32(0);                                  // no borders
    b.u32(0);
    b.u16(0x20C0);  // pattern colours: system foreground and background
    return b;
}

// Characters of `s` that a record with `room` bytes left takes after the string's header;
// a surrogate pair is never split between records, as readers decode each part alone.
qsizetype FirstPart(const QString& s, qsizetype room)
{
    qsizetype take = std::min<qsizetype>(std::max<qsizetype>(0, room - 3) / 2, s.size());
    if (take < s.size() && take > 0 && s[take - 1].isHighSurrogate()) --take;
    return take;
}

// Whether `s`, started in a record with `room` bytes left, ends in that record or the next.
bool FitsFrom(const QString& s, qsizetype room)
{
    const qsizetype first = FirstPart(s, room);
    if (first == 0 && !s.isEmpty()) return false;
    return first == s.size() || 1 + 2 * (s.size() - first) <= kMaxRecordData;
}

// Shared string table: every distinct text once, cells refer to it by index.
class StringTable {
public:
    quint32 add(const QString& s)
    {
        ++total_;
        auto it = index_.constFind(s);
        if (it != index_.constEnd()) return *it;
        const quint32 at = static_cast<quint32>(strings_.size());
        index_.insert(s, at);
        strings_.append(s);
        return at;
    }

    // SST with its CONTINUE records, then EXTSST, appended to the globals stream.
    void write(Stream& out) const
    {
        const int count = static_cast<int>(strings_.size());
        const int perBucket = std::max(8, (count + 127) / 128);
        Bytes ext;
        ext.u16(static_cast<quint16>(perBucket));

        Bytes rec;
        quint16 type = kSst;
        rec.u32(total_);
        rec.u32(static_cast<quint32>(count));
        auto flush = [&] {
            out.record(type, rec);
            rec = Bytes();
            type = kContinue;
        };
        for (int i = 0; i < count; ++i) {
            const QString& s = strings_[i];
            const qsizetype n = s.size();
            // FreeXL reads a string only when it ends in the record after the one it starts in:
            // one that would reach further starts a record of its own.
            if (!FitsFrom(s, kMaxRecordData - rec.size())) flush();
            if (i % perBucket == 0) {
                ext.u32(static_cast<quint32>(out.size() + 4 + rec.size()));
                ext.u16(static_cast<quint16>(4 + rec.size()));
                ext.u16(0);
            }
            rec.u16(static_cast<quint16>(n));
            rec.u8(1);  // 16-bit characters
            qsizetype pos = 0;
            for (;;) {
                qsizetype take = std::min<qsizetype>((kMaxRecordData - rec.size()) / 2, n - pos);
                // Never split a surrogate pair between records: readers decode each part alone.
                if (pos + take < n && take > 0 && s[pos + take - 1].isHighSurrogate()) --take;
                rec.utf16(s.constData() + pos, take);
                pos += take;
                if (pos == n) break;
                flush();
                rec.u8(1);  // the rest goes on with its own character-width flag
            }
        }
        flush();
        out.record(kExtsst, ext);
    }

private:
    QHash<QString, quint32> index_;
    QStringList strings_;
    quint32 total_ = 0;
};

int DisplayWidth(const QString& s)
{
    int w = 0;
    for (QChar c : s) w += c.unicode() >= 0x2E80 && !c.isLowSurrogate() ? 2 : 1;
    return w;
}

// Only for the column widths: 15 significant digits are as wide as the number is shown, or a
// little wider, at a fraction of the cost of the shortest form.
QString CellShown(const WorkbookCell& cell)
{
    return cell.type == WorkbookCell::Type::Number ? QString::number(cell.number, 'g', 15) : cell.text;
}

int ColumnCount(const Worksheet& sheet)
{
    qsizetype n = sheet.columns.size();
    for (const auto& row : sheet.rows) n = std::max(n, static_cast<qsizetype>(row.size()));
    return static_cast<int>(n);
}

// What a text is stored as: readers cannot decode a lone surrogate (FreeXL then drops the
// whole table) and cut a text at U+0000, so those become U+FFFD and nothing.
QString Storable(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() == 0 || c.isSurrogate(); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() == 0) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else {
            out += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

std::vector<WorkbookCell> HeaderCells(const QStringList& columns)
{
    std::vector<WorkbookCell> cells;
    for (const QString& name : columns)
        cells.push_back(name.isEmpty() ? WorkbookCell() : WorkbookCell::fromText(name));
    return cells;
}

// Bytes appended in order: in memory, or in a temporary file if asked to. When the file stops
// taking them, what it took stays there and the rest goes on in memory.
class ByteSpool {
public:
    explicit ByteSpool(bool temporaryFile = false)
    {
        if (!temporaryFile) return;
        auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("zy-rows-XXXXXX")));
        if (file->open()) file_ = std::move(file);
    }
    bool onFile() const { return file_ && !fileFull_; }
    qint64 size() const { return onFile_ + memory_.size(); }
    void append(const QByteArray& bytes)
    {
        if (onFile() && memory_.isEmpty()) {
            if (file_->write(bytes) == bytes.size() && file_->flush()) {
                onFile_ += bytes.size();
                return;
            }
            fileFull_ = true;
        }
        memory_ += bytes;
    }
    // Everything appended, in order, to `out`; false when it refused a piece or the file could
    // not be read back.
    bool copyTo(const std::function<bool(const QByteArray&)>& out) const
    {
        if (onFile_ > 0) {
            if (!file_->seek(0)) return false;
            for (qint64 left = onFile_; left > 0;) {
                const QByteArray chunk = file_->read(std::min<qint64>(left, 1 << 20));
                if (chunk.isEmpty() || !out(chunk)) return false;
                left -= chunk.size();
            }
            if (!fileFull_ && !file_->seek(onFile_)) return false;
        }
        return memory_.isEmpty() || out(memory_);
    }

private:
    std::unique_ptr<QTemporaryFile> file_;
    qint64 onFile_ = 0;
    bool fileFull_ = false;
    QByteArray memory_;  // after the bytes in the file
};

// The records of one worksheet, encoded row by row (the column names first): its texts go to the
// shared string table at once, each whole block of 32 rows (their ROW records, then their cells)
// to `blocks`; the block not yet whole waits here.
class SheetEncoder {
public:
    SheetEncoder(const QStringList& columns, StringTable& sst, ByteSpool& blocks) : sst_(sst), blocks_(blocks)
    {
        for (const QString& name : columns)
            widths_.push_back(DisplayWidth(name) + 1);  // bold is a little wider
        encode(HeaderCells(columns), kBoldXf);
    }

    void add(const std::vector<WorkbookCell>& cells)
    {
        if (widths_.size() < cells.size()) widths_.resize(cells.size(), 0);
        for (size_t c = 0; c < cells.size(); ++c)
            widths_[c] = std::max(widths_[c], DisplayWidth(CellShown(cells[c])));
        encode(cells, kPlainXf);
    }

    int dataRows() const { return rows_ - 1; }
    int columns() const { return static_cast<int>(widths_.size()); }

    // BOF, the column widths and the dimensions: what goes before the rows.
    QByteArray head() const
    {
        Stream out;
        out.record(kBof, Bof(0x0010));
        for (int c = 0; c < columns(); ++c) {
            Bytes b;
            b.u16(static_cast<quint16>(c));
            b.u16(static_cast<quint16>(c));
            b.u16(static_cast<quint16>(std::clamp(widths_[size_t(c)] + 2, 8, 50) * 256));
            b.u16(kPlainXf);
            b.u16(0);
            b.u16(0);
            out.record(kColinfo, b);
        }
        Bytes dim;
        dim.u32(0);
        dim.u32(static_cast<quint32>(columns() == 0 ? 0 : rows_));
        dim.u16(0);
        dim.u16(static_cast<quint16>(columns()));
        dim.u16(0);
        out.record(kDimensions, dim);
        return out.data;
    }

    QByteArray pending() const { return rowRecords_.data + cellRecords_.data; }

    static QByteArray Tail(bool first)
    {
        Stream out;
        Bytes w2;
        w2.u16(first ? 0x06B6 : 0x00B6);  // grid, headers, zeros, outline; the first sheet selected
        w2.u16(0);
        w2.u16(0);
        w2.u32(64);  // grid line colour: automatic
        w2.u16(0);
        w2.u16(0);
        w2.u32(0);
        out.record(kWindow2, w2);
        out.record(kEof, Bytes());
        return out.data;
    }

private:
    // An empty text is left out like an empty cell: FreeXL rejects a workbook holding an
    // empty shared string.
    void encode(const std::vector<WorkbookCell>& cells, quint16 xf)
    {
        const int r = rows_++;
        int firstCol = -1, lastCol = -1;
        for (size_t c = 0; c < cells.size(); ++c) {
            const WorkbookCell& cell = cells[c];
            if (cell.type == WorkbookCell::Type::Empty) continue;
            QString text;
            if (cell.type == WorkbookCell::Type::Text && (text = Storable(cell.text)).isEmpty()) continue;
            if (firstCol < 0) firstCol = static_cast<int>(c);
            lastCol = static_cast<int>(c);
            Bytes b;
            b.u16(static_cast<quint16>(r));
            b.u16(static_cast<quint16>(c));
            b.u16(xf);
            if (cell.type == WorkbookCell::Type::Text) {
                b.u32(sst_.add(text));
                cellRecords_.record(kLabelSst, b);
            } else {
                b.f64(cell.number);
                cellRecords_.record(kNumber, b);
            }
        }
        if (firstCol >= 0) {
            Bytes b;
            b.u16(static_cast<quint16>(r));
            b.u16(static_cast<quint16>(firstCol));
            b.u16(static_cast<quint16>(lastCol + 1));
            b.u16(0x00FF);  // default height
            b.u16(0);
            b.u16(0);
            b.u32(0x0100 | (quint32(kPlainXf) << 16));
            rowRecords_.record(kRow, b);
        }
        if (rows_ % 32 == 0) {
            blocks_.append(pending());
            rowRecords_ = Stream();
            cellRecords_ = Stream();
        }
    }

    StringTable& sst_;
    ByteSpool& blocks_;
    std::vector<int> widths_;
    int rows_ = 0;  // the header included
    Stream rowRecords_, cellRecords_;
};

bool ValidSheetName(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\'')))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

QString NameProblem(const QString& sheet)
{
    return QStringLiteral("工作表名稱 '%1' 無效。").arg(sheet);
}

QString SizeProblem(const QString& sheet)
{
    return QStringLiteral("工作表 '%1' 超過 Excel 97-2003 的 65536 列或 256 欄。").arg(sheet);
}

// A cell the workbook cannot store; `row` and `column` count from 1, the column names being row 1.
QString CellProblemAt(const QString& sheet, size_t row, size_t column, const WorkbookCell& cell)
{
    if (cell.type == WorkbookCell::Type::Number && !std::isfinite(cell.number))
        return QStringLiteral("工作表 '%1' 第 %2 列第 %3 欄的數值 %4 無法存入活頁簿。")
            .arg(sheet)
            .arg(row)
            .arg(column)
            .arg(cell.number);
    if (cell.type != WorkbookCell::Type::Text) return {};
    const QString stored = Storable(cell.text);
    if (FitsFrom(stored, kMaxRecordData)) return {};
    return QStringLiteral("工作表 '%1' 第 %2 列第 %3 欄的文字有 %4 字，超過活頁簿每格能存的 %5 字。")
        .arg(sheet)
        .arg(row)
        .arg(column)
        .arg(stored.size())
        .arg(kMaxStoredText);
}

QString HeaderProblem(const QString& sheet, const QStringList& columns)
{
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (QString e = CellProblemAt(sheet, 1, size_t(c) + 1, WorkbookCell::fromText(columns[c]));
            !e.isEmpty())
            return e;
    return {};
}

QString CheckSheets(const std::vector<Worksheet>& sheets)
{
    if (sheets.empty()) return QStringLiteral("活頁簿至少要有一張工作表。");
    QStringList seen;
    for (const Worksheet& sheet : sheets) {
        if (!ValidSheetName(sheet.name) || seen.contains(sheet.name, Qt::CaseInsensitive))
            return NameProblem(sheet.name);
        seen.append(sheet.name);
        if (sheet.rows.size() + 1 > size_t(kMaxRows) || ColumnCount(sheet) > kMaxColumns)
            return SizeProblem(sheet.name);
        if (QString e = HeaderProblem(sheet.name, sheet.columns); !e.isEmpty()) return e;
        for (size_t r = 0; r < sheet.rows.size(); ++r)
            for (size_t c = 0; c < sheet.rows[r].size(); ++c)
                if (QString e = CellProblemAt(sheet.name, r + 2, c + 1, sheet.rows[r][c]); !e.isEmpty())
                    return e;
    }
    return {};
}

// Compound document constants.
constexpr int kSector = 512;
constexpr quint32 kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                  kDifatSector = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;

void DirectoryEntry(Bytes& b, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    const qsizetype at = b.size();
    b.utf16(name.constData(), name.size());
    b.zeros(64 - (b.size() - at));
    b.u16(name.isEmpty() ? 0 : static_cast<quint16>((name.size() + 1) * 2));
    b.u8(type);
    b.u8(type == 0 ? 0 : 1);  // black
    b.u32(kNoStream);         // left sibling
    b.u32(kNoStream);         // right sibling
    b.u32(child);
    b.zeros(16 + 4 + 8 + 8);  // class id, state bits, creation and modification times
    b.u32(start);
    b.u32(size);
    b.u32(0);
}

// The workbook globals: formats, the sheets' names and the shared strings. Each sheet's position
// in the stream goes at its offset in `positionAt`, once known.
QByteArray Globals(const QStringList& sheetNames, const StringTable& sst, std::vector<qsizetype>* positionAt)
{
    Stream g;
    g.record(kBof, Bof(0x0005));
    Bytes cp;
    cp.u16(1200);  // texts are UTF-16
    g.record(kCodepage, cp);
    Bytes w1;
    w1.u16(0);
    w1.u16(0);
    w1.u16(0x4000);
    w1.u16(0x2000);
    w1.u16(0x0038);  // scroll bars and sheet tabs shown
    w1.u16(0);       // active sheet
    w1.u16(0);       // first tab shown
    w1.u16(1);       // selected tabs
    w1.u16(600);     // tab bar width ratio
    g.record(kWindow1, w1);
    Bytes dm;
    dm.u16(0);  // dates count from 1900
    g.record(kDatemode, dm);
    for (int i = 0; i < 4; ++i) g.record(kFont, Font(false));
    g.record(kFont, Font(true));
    for (quint16 i = 0; i < kStyleXfCount; ++i) g.record(kXf, Xf(0, true));
    g.record(kXf, Xf(0, false));
    g.record(kXf, Xf(kBoldFont, false));
    Bytes style;
    style.u16(0x8000);  // built-in style on format 0: Normal
    style.u8(0);
    style.u8(0xFF);
    g.record(kStyle, style);

    for (const QString& name : sheetNames) {
        Bytes b;
        positionAt->push_back(g.size() + 4);
        b.u32(0);  // the sheet's position in the stream, filled in below
        b.u8(0);   // visible
        b.u8(0);   // worksheet
        ShortString(b, name);
        g.record(kBoundsheet, b);
    }
    sst.write(g);
    g.record(kEof, Bytes());

    return g.data;
}

// Where the stream goes in a compound document: the header before it, the zeros after it up
// to a whole sector (and at least 4096 bytes, so it never needs the mini stream), then the
// directory and the sector tables.
struct CompoundFrame {
    QByteArray header;
    qsizetype padding = 0;
    QByteArray trailer;
};

CompoundFrame FrameFor(const QString& streamName, qint64 size)
{
    const qint64 stored = std::max<qint64>(size, 4096);
    const quint32 streamSectors = static_cast<quint32>((stored + kSector - 1) / kSector);
    const quint32 dirSectors = 1;
    // FAT sectors map every sector, themselves and the DIFAT sectors included.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors <= kHeaderDifat ? 0 : (fatSectors - kHeaderDifat + 126) / 127;
        const quint32 total = streamSectors + dirSectors + fatSectors + difatSectors;
        if (fatSectors * kIdsPerSector >= total) break;
        ++fatSectors;
    }
    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;

    Bytes header;
    header.u32(0xE011CFD0);
    header.u32(0xE11AB1A1);
    header.zeros(16);
    header.u16(0x003E);  // minor version
    header.u16(0x0003);  // major version 3: 512-byte sectors
    header.u16(0xFFFE);  // little-endian
    header.u16(9);       // sector size 2^9
    header.u16(6);       // mini sector size 2^6
    header.zeros(6);
    header.u32(0);  // directory sectors (always 0 in version 3)
    header.u32(fatSectors);
    header.u32(dirStart);
    header.u32(0);            // transactions
    header.u32(4096);         // mini stream cutoff
    header.u32(kEndOfChain);  // no mini FAT
    header.u32(0);
    header.u32(difatSectors ? difatStart : kEndOfChain);
    header.u32(difatSectors);
    for (quint32 i = 0; i < kHeaderDifat; ++i) header.u32(i < fatSectors ? fatStart + i : kFree);

    Bytes body;
    DirectoryEntry(body, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    DirectoryEntry(body, streamName, 2, kNoStream, 0, static_cast<quint32>(stored));
    DirectoryEntry(body, QString(), 0, kNoStream, 0, 0);
    DirectoryEntry(body, QString(), 0, kNoStream, 0, 0);

    for (quint32 i = 0; i < fatSectors * kIdsPerSector; ++i) {
        if (i < streamSectors)
            body.u32(i + 1 == streamSectors ? kEndOfChain : i + 1);
        else if (i < fatStart)
            body.u32(i + 1 == fatStart ? kEndOfChain : i + 1);
        else if (i < difatStart)
            body.u32(kFatSector);
        else if (i < difatStart + difatSectors)
            body.u32(kDifatSector);
        else
            body.u32(kFree);
    }
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 fat = kHeaderDifat + d * 127 + k;
            body.u32(fat < fatSectors ? fatStart + fat : kFree);
        }
        body.u32(d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
    }
    return {header.data, static_cast<qsizetype>(qint64(streamSectors) * kSector - size), body.data};
}

}  // namespace

namespace xls {

QByteArray WorkbookStream(const std::vector<Worksheet>& sheets)
{
    StringTable sst;
    QStringList names;
    std::vector<QByteArray> sheetStreams;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const Worksheet& sheet = sheets[i];
        names << sheet.name;
        ByteSpool blocks;
        SheetEncoder encoder(sheet.columns, sst, blocks);
        for (const auto& row : sheet.rows) encoder.add(row);
        QByteArray stream = encoder.head();
        blocks.copyTo([&](const QByteArray& bytes) {
            stream += bytes;
            return true;
        });
        stream += encoder.pending();
        stream += SheetEncoder::Tail(i == 0);
        sheetStreams.push_back(std::move(stream));
    }
    std::vector<qsizetype> positionAt;
    QByteArray stream = Globals(names, sst, &positionAt);
    for (size_t i = 0; i < sheetStreams.size(); ++i) {
        qToLittleEndian(static_cast<quint32>(stream.size()), stream.data() + positionAt[i]);
        stream.append(sheetStreams[i]);
    }
    return stream;
}

QByteArray CompoundDocument(const QString& streamName, QByteArray stream)
{
    const CompoundFrame frame = FrameFor(streamName, stream.size());
    return frame.header + stream + QByteArray(frame.padding, '\0') + frame.trailer;
}

}  // namespace xls

QString CellStorageProblem(const WorkbookCell& cell)
{
    if (cell.type == WorkbookCell::Type::Number && !std::isfinite(cell.number))
        return QStringLiteral("數值 %1 無法存入活頁簿").arg(cell.number);
    if (cell.type == WorkbookCell::Type::Text) {
        const QString stored = Storable(cell.text);
        if (!FitsFrom(stored, kMaxRecordData))
            return QStringLiteral("文字有 %1 字，超過活頁簿每格能存的 %2 字")
                .arg(stored.size())
                .arg(kMaxStoredText);
    }
    return {};
}

bool WriteWorkbook(const QString& path, const std::vector<Worksheet>& sheets, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    const QString invalid = CheckSheets(sheets);
    if (!invalid.isEmpty()) return fail(invalid);
    const QByteArray bytes = xls::CompoundDocument(QStringLiteral("Workbook"), xls::WorkbookStream(sheets));
    if (auto failure = WriteFileSafely(path, bytes)) return fail(*failure);
    return true;
}

struct WorkbookSpool::State {
    QString name;
    QString headerProblem;  // the header that cannot be written, if any
    StringTable sst;
    ByteSpool blocks{true};
    SheetEncoder encoder;

    State(const QString& sheetName, const QStringList& columns)
        : name(sheetName),
          headerProblem(!ValidSheetName(sheetName)     ? NameProblem(sheetName)
                        : columns.size() > kMaxColumns ? SizeProblem(sheetName)
                                                       : HeaderProblem(sheetName, columns)),
          encoder(columns, sst, blocks)
    {
    }
};

WorkbookSpool::WorkbookSpool(const QString& sheetName, const QStringList& columns)
    : d_(std::make_unique<State>(sheetName, columns))
{
}

WorkbookSpool::~WorkbookSpool() = default;

int WorkbookSpool::rowCount() const
{
    return d_->encoder.dataRows();
}

bool WorkbookSpool::spooledToFile() const
{
    return d_->blocks.onFile();
}

bool WorkbookSpool::append(const std::vector<WorkbookCell>& cells, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!d_->headerProblem.isEmpty()) return fail(d_->headerProblem);
    if (size_t(rowCount()) + 2 > size_t(kMaxRows) || cells.size() > size_t(kMaxColumns))
        return fail(SizeProblem(d_->name));
    for (size_t c = 0; c < cells.size(); ++c)
        if (QString e = CellProblemAt(d_->name, size_t(rowCount()) + 2, c + 1, cells[c]); !e.isEmpty())
            return fail(e);
    d_->encoder.add(cells);
    return true;
}

bool WorkbookSpool::save(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!d_->headerProblem.isEmpty()) return fail(d_->headerProblem);
    std::vector<qsizetype> positionAt;
    QByteArray globals = Globals({d_->name}, d_->sst, &positionAt);
    qToLittleEndian(static_cast<quint32>(globals.size()), globals.data() + positionAt[0]);
    const QByteArray head = d_->encoder.head();
    const QByteArray pending = d_->encoder.pending() + SheetEncoder::Tail(true);
    const qint64 size = globals.size() + head.size() + d_->blocks.size() + pending.size();
    const CompoundFrame frame = FrameFor(QStringLiteral("Workbook"), size);

    SafeFileWriter out(path);
    const auto write = [&](const QByteArray& bytes) { return out.write(bytes); };
    bool written = out.open() && write(frame.header) && write(globals) && write(head);
    if (written && !d_->blocks.copyTo(write)) {
        if (out.error().isEmpty()) return fail(WriteFailure(path, QStringLiteral("無法讀回暫存的列")));
        written = false;
    }
    if (written) write(pending) && write(QByteArray(frame.padding, '\0')) && write(frame.trailer);
    if (auto failure = out.commit()) return fail(*failure);
    return true;
}

}  // namespace zy
