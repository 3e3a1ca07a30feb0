#include "workbook/xls_check.h"

#include <QtEndian>

#include <cstring>
#include <optional>
#include <vector>

namespace zy {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr qsizetype kMaxRecord = 8224;  // FreeXL's record buffer

quint32 U32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 U16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint8 U8(const QByteArray& b, qsizetype at)
{
    return static_cast<quint8>(b[at]);
}

// Sectors of one chain joined, at most `limit` bytes; nullopt when the chain loops, leaves
// the table or names a sector the area does not hold.
std::optional<QByteArray> ReadChain(const std::vector<quint32>& table, quint32 start, const QByteArray& area,
                                    qsizetype areaOffset, qsizetype sectorSize, qsizetype limit)
{
    const qsizetype sectors = std::max<qsizetype>(0, (area.size() - areaOffset) / sectorSize);
    std::vector<bool> seen(static_cast<size_t>(sectors));
    QByteArray out;
    for (quint32 s = start; s != kEndOfChain && out.size() < limit; s = table[s]) {
        if (s >= sectors || s >= table.size() || seen[s]) return std::nullopt;
        seen[s] = true;
        out.append(area.constData() + areaOffset + qsizetype(s) * sectorSize, sectorSize);
    }
    return out;
}

// The streams FreeXL reads of a compound document: "Workbook" (BIFF8) or "Book" (BIFF5).
struct Compound {
    bool damaged = false;
    std::vector<QByteArray> workbooks;
};

std::optional<Compound> OpenCompound(const QByteArray& file)
{
    if (file.size() < 512 || !file.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return std::nullopt;
    Compound doc;
    auto damaged = [&doc] {
        doc.damaged = true;
        return doc;
    };
    const int shift = U16(file, 0x1E);
    if (shift != 9 && shift != 12) return damaged();
    const qsizetype sectorSize = qsizetype(1) << shift;
    const qsizetype ids = sectorSize / 4;
    // The header fills sector -1.
    const qsizetype sectors = file.size() / sectorSize - 1;
    if (sectors <= 0) return damaged();
    auto sectorAt = [&](quint32 s) { return qsizetype(s + 1) * sectorSize; };

    // FAT sectors: 109 in the header, the rest listed by the DIFAT chain.
    const quint32 fatCount = U32(file, 0x2C);
    if (fatCount > quint64(sectors)) return damaged();
    std::vector<quint32> fatSectors;
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(U32(file, 0x4C + 4 * i));
    std::vector<bool> seenDifat(static_cast<size_t>(sectors));
    for (quint32 difat = U32(file, 0x44); fatSectors.size() < fatCount;) {
        if (difat >= quint64(sectors) || seenDifat[difat]) return damaged();
        seenDifat[difat] = true;
        for (qsizetype i = 0; i < ids - 1 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(file, sectorAt(difat) + 4 * i));
        difat = U32(file, sectorAt(difat) + 4 * (ids - 1));
    }
    // Ids past the file's last sector are of no use, so the table never outgrows the file.
    std::vector<quint32> fat;
    for (quint32 s : fatSectors) {
        if (s >= quint64(sectors)) return damaged();
        for (qsizetype i = 0; i < ids && fat.size() < size_t(sectors); ++i)
            fat.push_back(U32(file, sectorAt(s) + 4 * i));
    }

    const auto dir = ReadChain(fat, U32(file, 0x30), file, sectorSize, sectorSize, file.size());
    if (!dir) return damaged();
    const quint32 cutoff = U32(file, 0x38);
    const int miniShift = U16(file, 0x20);

    // FreeXL converts every entry's name with the length the entry states, and knows an entry by
    // its name up to the first NUL, whatever the entry's type says.
    auto nameAt = [&](qsizetype at) {
        const quint16 nameBytes = U16(*dir, at + 0x40);
        QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(dir->constData() + at), nameBytes / 2);
        const qsizetype nul = name.indexOf(QChar(0));
        return nul < 0 ? name : name.left(nul);
    };
    std::vector<qsizetype> roots, books;
    for (qsizetype at = 0; at + 128 <= dir->size(); at += 128) {
        if (U16(*dir, at + 0x40) > 64) return damaged();
        const QString name = nameAt(at);
        if (name == QLatin1String("Root Entry") || U8(*dir, at + 0x42) == 5) roots.push_back(at);
        if (name == QLatin1String("Workbook") || name == QLatin1String("Book")) books.push_back(at);
    }

    // The mini stream as each entry that may be taken for the root would give it, read once.
    std::vector<quint32> minifat;
    std::vector<QByteArray> ministreams;
    bool miniRead = false;
    auto readMini = [&]() -> bool {
        if (miniRead) return true;
        if (miniShift < 1 || miniShift >= shift || roots.empty()) return false;
        const auto table = ReadChain(fat, U32(file, 0x3C), file, sectorSize, sectorSize, file.size());
        if (!table) return false;
        for (qsizetype i = 0; i + 4 <= table->size(); i += 4) minifat.push_back(U32(*table, i));
        for (qsizetype root : roots) {
            auto stream =
                ReadChain(fat, U32(*dir, root + 0x74), file, sectorSize, sectorSize, U32(*dir, root + 0x78));
            if (!stream) return false;
            ministreams.push_back(std::move(*stream));
        }
        miniRead = true;
        return true;
    };

    for (qsizetype at : books) {
        const quint32 size = U32(*dir, at + 0x78);
        const quint32 start = U32(*dir, at + 0x74);
        if (size < cutoff) {
            if (!readMini()) return damaged();
            for (const QByteArray& ministream : ministreams) {
                const auto stream = ReadChain(minifat, start, ministream, 0, qsizetype(1) << miniShift, size);
                if (!stream || stream->size() < qsizetype(size)) return damaged();
                doc.workbooks.push_back(stream->left(size));
            }
        } else {
            const auto stream = ReadChain(fat, start, file, sectorSize, sectorSize, size);
            if (!stream || stream->size() < qsizetype(size)) return damaged();
            doc.workbooks.push_back(stream->left(size));
        }
    }
    return doc;
}

// Whether `n` units from `at` lie inside `rec`.
bool Fits(const QByteArray& rec, qsizetype at, qint64 n)
{
    return at >= 0 && n >= 0 && at + n <= rec.size();
}

// A BIFF8 unicode string with a 16-bit count at `at`: whether its header and characters
// lie inside the record.
bool UnicodeStringFits(const QByteArray& rec, qsizetype at)
{
    if (!Fits(rec, at, 3)) return false;
    const quint16 chars = U16(rec, at);
    const quint8 flags = U8(rec, at + 2);
    qsizetype pos = at + 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    return chars > 0 && Fits(rec, pos, qint64(chars) * ((flags & 0x01) ? 2 : 1));
}

// The shared string table as FreeXL walks it: a string may go on into the next record and
// no further, its header must lie in one record, and data after its characters (formatting
// runs, phonetic text) may reach into the next record only as far as that record goes.
XlsCheck CheckSharedStrings(const std::vector<QByteArray>& records)
{
    if (records[0].size() < 8) return XlsCheck::Damaged;
    const quint32 count = U32(records[0], 4);
    quint32 done = 0;
    qint64 skip = 0;       // data of the last string that reaches into the next record
    qint64 remaining = 0;  // characters of a string split at the end of the last record
    qint64 pendingExtra = 0;
    for (size_t r = 0; r < records.size() && done < count; ++r) {
        const QByteArray& rec = records[r];
        qint64 pos = r == 0 ? 8 : 0;
        if (remaining > 0) {
            if (rec.isEmpty()) return XlsCheck::Damaged;
            const int width = (U8(rec, 0) & 0x01) ? 2 : 1;
            pos = 1 + remaining * width;
            if (pos > rec.size()) return XlsCheck::TextTooLong;
            // Data of a split string must end in its second record: FreeXL drops what reaches further.
            pos += pendingExtra;
            if (pos > rec.size()) return XlsCheck::Damaged;
            remaining = 0;
            skip = 0;
            ++done;
        }
        while (done < count && pos < rec.size()) {
            pos += skip;
            if (!Fits(rec, pos, 3)) return XlsCheck::Damaged;
            const quint16 chars = U16(rec, pos);
            const quint8 flags = U8(rec, pos + 2);
            pos += 3;
            qint64 extra = 0;
            if (flags & 0x08) {
                if (!Fits(rec, pos, 2)) return XlsCheck::Damaged;
                extra += 4 * qint64(U16(rec, pos));
                pos += 2;
            }
            if (flags & 0x04) {
                if (!Fits(rec, pos, 4)) return XlsCheck::Damaged;
                extra += U32(rec, pos);
                pos += 4;
            }
            if (chars == 0) return XlsCheck::Damaged;
            const int width = (flags & 0x01) ? 2 : 1;
            const qint64 available = rec.size() - pos;
            if (qint64(chars) * width > available) {
                // FreeXL keeps whole characters of the first part only.
                if (width == 2 && available % 2 != 0) return XlsCheck::Damaged;
                if (r + 1 >= records.size()) return XlsCheck::Damaged;
                remaining = chars - available / width;
                pendingExtra = extra;
                pos = rec.size();
                break;
            }
            pos += qint64(chars) * width + extra;
            skip = pos > rec.size() ? pos - rec.size() : 0;
            ++done;
        }
    }
    return XlsCheck::Ok;
}

// The records of one workbook stream that FreeXL reads lengths from.
XlsCheck CheckRecords(const QByteArray& stream)
{
    std::vector<QByteArray> sst;
    bool inSst = false;
    bool biff8 = true;
    bool dimension = false;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = U16(stream, at);
        const quint16 size = U16(stream, at + 2);
        if (size > kMaxRecord) return XlsCheck::Damaged;
        if (at + 4 + size > stream.size()) break;  // FreeXL stops at the end of the stream
        const QByteArray rec = stream.mid(at + 4, size);
        at += 4 + size;
        if (type == 0x003C && inSst) {
            sst.push_back(rec);
            continue;
        }
        inSst = false;
        switch (type) {
            case 0x0809:  // BOF: a new substream
                if (rec.size() >= 2) biff8 = U16(rec, 0) == 0x0600;
                dimension = false;
                break;
            case 0x0200:  // DIMENSIONS: FreeXL allocates the cells anew and loses the first ones
                if (dimension) return XlsCheck::Damaged;
                dimension = true;
                // FreeXL reads the sizes past a short record, and a sheet larger than the format
                // allows (65,536 rows, 256 columns) would only cost time and memory.
                if (biff8 ? rec.size() < 14 || U32(rec, 4) > 65536 || U16(rec, 10) > 256
                          : rec.size() < 10 || U16(rec, 6) > 256)
                    return XlsCheck::Damaged;
                break;
            case 0x00FC:  // SST
                if (!sst.empty()) return XlsCheck::Damaged;
                sst.push_back(rec);
                inSst = true;
                break;
            case 0x0085:  // BOUNDSHEET
                if (!Fits(rec, 0, 7) || U8(rec, 6) == 0) return XlsCheck::Damaged;
                if (biff8
                        ? !Fits(rec, 8, qint64(U8(rec, 6)) * ((Fits(rec, 7, 1) && (U8(rec, 7) & 1)) ? 2 : 1))
                        : !Fits(rec, 7, U8(rec, 6)))
                    return XlsCheck::Damaged;
                break;
            case 0x041E:  // FORMAT
                if (biff8 ? !Fits(rec, 0, 2) || !UnicodeStringFits(rec, 2)
                          : !Fits(rec, 0, 3) || !Fits(rec, 3, U8(rec, 2)))
                    return XlsCheck::Damaged;
                break;
            case 0x0204:  // LABEL
                if (biff8 ? !Fits(rec, 0, 6) || !UnicodeStringFits(rec, 6)
                          : !Fits(rec, 0, 8) || !Fits(rec, 8, U16(rec, 6)))
                    return XlsCheck::Damaged;
                break;
            default:
                break;
        }
    }
    return sst.empty() ? XlsCheck::Ok : CheckSharedStrings(sst);
}

QString ErrorName(quint8 code)
{
    switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        case 0x2A:
            return QStringLiteral("#N/A");
        default:
            return QStringLiteral("#ERROR");
    }
}

// A STRING record's text with the CONTINUE records after it (each begins with its own flags
// byte in BIFF8).
QString StringRecordText(const std::vector<QByteArray>& parts, bool biff8)
{
    if (parts.empty() || parts[0].size() < 2) return {};
    const QByteArray& first = parts[0];
    const int chars = U16(first, 0);
    if (!biff8) return QString::fromLatin1(first.mid(2, chars));
    QString out;
    size_t part = 0;
    qsizetype pos = 2;
    while (out.size() < chars && part < parts.size()) {
        const QByteArray& rec = parts[part];
        if (pos >= rec.size()) break;
        const bool wide = U8(rec, pos) & 0x01;
        ++pos;
        if (part == 0) {
            const quint8 flags = U8(rec, pos - 1);
            pos += ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
        }
        while (out.size() < chars && pos + (wide ? 2 : 1) <= rec.size()) {
            out += QChar(wide ? U16(rec, pos) : U8(rec, pos));
            pos += wide ? 2 : 1;
        }
        ++part;
        pos = 0;
    }
    return out;
}

}  // namespace

std::optional<XlsSheetExtras> ReadXlsSheetExtras(const QByteArray& file, const QString& sheetName)
{
    const auto doc = OpenCompound(file);
    if (!doc || doc->damaged || doc->workbooks.empty()) return std::nullopt;
    const QByteArray& stream = doc->workbooks.front();
    auto recordAt = [&](qsizetype at, quint16* type, QByteArray* rec) {
        if (at + 4 > stream.size()) return false;
        *type = U16(stream, at);
        const quint16 size = U16(stream, at + 2);
        if (at + 4 + size > stream.size()) return false;
        *rec = stream.mid(at + 4, size);
        return true;
    };

    // The sheet's substream, from the workbook's list of sheets.
    bool biff8 = true;
    qsizetype sheetAt = -1;
    quint16 type = 0;
    QByteArray rec;
    for (qsizetype at = 0; sheetAt < 0 && recordAt(at, &type, &rec); at += 4 + rec.size()) {
        if (type == 0x0809 && rec.size() >= 2) biff8 = U16(rec, 0) == 0x0600;
        if (type == 0x000A) break;  // end of the workbook globals
        if (type != 0x0085 || rec.size() < 8) continue;
        const int chars = U8(rec, 6);
        QString name;
        if (biff8) {
            const bool wide = U8(rec, 7) & 0x01;
            for (int i = 0; i < chars && 8 + (i + 1) * (wide ? 2 : 1) <= rec.size(); ++i)
                name += QChar(wide ? U16(rec, 8 + 2 * i) : U8(rec, 8 + i));
        } else {
            name = QString::fromLatin1(rec.mid(7, chars));
        }
        if (name.compare(sheetName, Qt::CaseInsensitive) == 0) sheetAt = U32(rec, 0);
    }
    if (sheetAt < 0 || sheetAt >= stream.size()) return std::nullopt;

    XlsSheetExtras extras;
    std::optional<std::pair<int, int>> pendingString;  // a formula whose text follows
    std::vector<QByteArray> stringParts;
    auto endString = [&] {
        if (!pendingString) return;
        // A text result whose STRING record is missing: the file keeps no result.
        extras.formulas[*pendingString] = stringParts.empty()
                                              ? WorkbookCell::fromError(QString())
                                              : WorkbookCell::fromText(StringRecordText(stringParts, biff8));
        if (!stringParts.empty() && extras.formulas[*pendingString].text.isEmpty())
            extras.formulas[*pendingString] = {};
        pendingString.reset();
        stringParts.clear();
    };
    bool first = true;
    for (qsizetype at = sheetAt; recordAt(at, &type, &rec); at += 4 + rec.size()) {
        if (type == 0x0809 && !first) break;
        first = false;
        if (type == 0x003C && !stringParts.empty()) {
            stringParts.push_back(rec);
            continue;
        }
        if (type == 0x0207) {  // STRING: the text result of the formula before it
            if (pendingString) stringParts = {rec};
            continue;
        }
        // SHRFMLA, ARRAY and TABLE stand between a formula and its STRING record.
        if (type == 0x04BC || type == 0x0221 || type == 0x0236) continue;
        endString();
        if (type == 0x000A) break;
        if (type == 0x0006 && rec.size() >= 20) {
            const std::pair<int, int> cell{U16(rec, 0), U16(rec, 2)};
            if (U16(rec, 12) != 0xFFFF) {
                const quint64 bits = qFromLittleEndian<quint64>(rec.constData() + 6);
                double value = 0;
                std::memcpy(&value, &bits, sizeof value);
                extras.formulas[cell] = WorkbookCell::fromNumber(value);
                continue;
            }
            switch (U8(rec, 6)) {
                case 0:
                    pendingString = cell;
                    break;
                case 1:
                    extras.formulas[cell] =
                        WorkbookCell::fromText(U8(rec, 8) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                    break;
                case 2:
                    extras.formulas[cell] =
                        WorkbookCell::fromText(ErrorName(U8(rec, 8)));  // as xlrd shows it
                    break;
                case 3:
                    extras.formulas[cell] = {};  // the empty text
                    break;
                default:
                    extras.formulas[cell] = WorkbookCell::fromError(QString());
                    break;
            }
        } else if (type == 0x00E5 && rec.size() >= 2) {  // MERGEDCELLS
            const int count = U16(rec, 0);
            for (int i = 0; i < count && 2 + 8 * (i + 1) <= rec.size(); ++i) {
                const qsizetype p = 2 + 8 * i;
                const CellRange range{U16(rec, p), U16(rec, p + 2), U16(rec, p + 4), U16(rec, p + 6)};
                if (range.firstRow <= range.lastRow && range.firstColumn <= range.lastColumn)
                    extras.merged.push_back(range);
            }
        }
    }
    endString();
    return extras;
}

XlsCheck CheckXlsFile(const QByteArray& file)
{
    const auto doc = OpenCompound(file);
    if (!doc) return XlsCheck::Ok;
    if (doc->damaged) return XlsCheck::Damaged;
    for (const QByteArray& stream : doc->workbooks) {
        const XlsCheck found = CheckRecords(stream);
        if (found != XlsCheck::Ok) return found;
    }
    return XlsCheck::Ok;
}

}  // namespace zy
