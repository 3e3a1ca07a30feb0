#include "workbook/xlsx_reader.h"

#include "core/safe_file.h"
#include "core/text_util.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <map>
#include <vector>

#include <zip.h>

namespace zy {

namespace {

// Excel's own limits, and a bound on one unpacked part so that a small archive cannot
// unpack into gigabytes (64 MB of sheet XML hold some two million cells).
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr qint64 kMaxPartBytes = qint64(64) << 20;

QString Damaged(const QString& path)
{
    return QStringLiteral("'%1' 不是 Excel 活頁簿（.xlsx），或檔案已損壞。").arg(Shown(path));
}

class ZipArchive {
public:
    enum class Status { Ok, Missing, Broken, TooLarge };

    explicit ZipArchive(const QString& path)
    {
        int error = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    }
    ~ZipArchive()
    {
        if (zip_) zip_discard(zip_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return zip_ != nullptr; }

    // The unpacked bytes of the named part (letter case ignored, as the package names are).
    Status read(const QString& name, QByteArray* out) const
    {
        out->clear();
        const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0) return Status::Missing;
        zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file) return Status::Broken;
        char buffer[65536];
        Status status = Status::Ok;
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                status = Status::Broken;
                break;
            }
            if (n == 0) break;
            if (out->size() + n > kMaxPartBytes) {
                status = Status::TooLarge;
                break;
            }
            out->append(buffer, static_cast<qsizetype>(n));
        }
        zip_fclose(file);
        if (status != Status::Ok) out->clear();
        return status;
    }

private:
    zip_t* zip_ = nullptr;
};

bool Is(const QXmlStreamReader& xml, const char* localName)
{
    return xml.name() == QLatin1String(localName);
}

// Texts of the package escape characters XML cannot hold as "_xHHHH_".
QString Unescape(const QString& text)
{
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t> elements, phonetic runs left out.
// The reader stands on the item's start element and ends on its end element.
QString ReadStringItem(QXmlStreamReader& xml)
{
    QString text;
    int phonetic = 0;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (Is(xml, "rPh"))
                ++phonetic;
            else if (Is(xml, "t") && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (Is(xml, "rPh")) --phonetic;
        }
    }
    return Unescape(text);
}

struct Relationship {
    QString type;
    QString target;
};

// The folder part of a part name ("xl/workbook.xml" -> "xl").
QString FolderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships part of `part` ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"), by Id.
std::map<QString, Relationship> ReadRelationships(const ZipArchive& zip, const QString& part)
{
    const QString folder = FolderOf(part);
    const QString name = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) +
                         QStringLiteral("_rels/") + part.mid(folder.isEmpty() ? 0 : folder.size() + 1) +
                         QStringLiteral(".rels");
    std::map<QString, Relationship> out;
    QByteArray bytes;
    if (zip.read(name, &bytes) != ZipArchive::Status::Ok) return out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || !Is(xml, "Relationship")) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
        QString target = a.value(QLatin1String("Target")).toString();
        // Targets are relative to the part's folder, or absolute within the package.
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                     : QDir::cleanPath(folder + QLatin1Char('/') + target);
        if (target.startsWith(QLatin1String("/"))) target = target.mid(1);
        out[a.value(QLatin1String("Id")).toString()] = {a.value(QLatin1String("Type")).toString(), target};
    }
    return out;
}

// "BC12" -> column 54, row 12 (both counted from 1); false when it is no cell reference.
bool ParseReference(QStringView ref, int* column, int* row)
{
    qsizetype i = 0;
    int c = 0;
    for (; i < ref.size() && ref[i].isLetter() && i < 3; ++i) {
        const char16_t ch = ref[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z') return false;
        c = c * 26 + (ch - u'A' + 1);
    }
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows || c > kMaxColumns) return false;
    *column = c;
    *row = r;
    return true;
}

class SheetParser {
public:
    SheetParser(QXmlStreamReader& xml, const QStringList& sharedStrings) : xml_(xml), shared_(sharedStrings)
    {
    }

    // False on a malformed cell or row reference, or a shared string index out of range.
    bool parse()
    {
        int row = 0;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (!xml_.isStartElement()) continue;
            if (Is(xml_, "row")) {
                const QStringView r = xml_.attributes().value(QLatin1String("r"));
                if (r.isEmpty()) {
                    ++row;
                } else {
                    bool ok = false;
                    row = r.toInt(&ok);
                    if (!ok || row < 1 || row > kMaxRows) return false;
                }
                column_ = 0;
            } else if (Is(xml_, "c")) {
                if (row < 1 || !cell(row)) return false;
            } else if (Is(xml_, "mergeCell")) {
                const QStringList ends =
                    xml_.attributes().value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
                int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
                if (ends.size() == 2 && ParseReference(ends[0], &c1, &r1) &&
                    ParseReference(ends[1], &c2, &r2) && r1 <= r2 && c1 <= c2)
                    merged.push_back({r1 - 1, r2 - 1, c1 - 1, c2 - 1});
            }
        }
        return true;
    }

    std::map<int, std::vector<WorkbookCell>> rows;
    std::vector<CellRange> merged;
    int width = 0;

private:
    bool cell(int row)
    {
        const QXmlStreamAttributes a = xml_.attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        int column = column_ + 1;
        if (!ref.isEmpty()) {
            int refRow = 0;
            if (!ParseReference(ref, &column, &refRow) || refRow != row) return false;
        }
        if (column > kMaxColumns) return false;
        column_ = column;
        const QString type = a.value(QLatin1String("t")).toString();

        QString value;
        QString inlineText;
        bool hasValue = false;
        bool hasInline = false;
        bool hasFormula = false;
        for (int depth = 1; depth > 0 && !xml_.atEnd();) {
            xml_.readNext();
            if (xml_.isStartElement()) {
                if (Is(xml_, "v")) {
                    value = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                } else if (Is(xml_, "is")) {
                    inlineText = ReadStringItem(xml_);
                    hasInline = true;
                } else if (Is(xml_, "f")) {
                    hasFormula = true;
                    xml_.skipCurrentElement();
                } else {
                    ++depth;
                }
            } else if (xml_.isEndElement()) {
                --depth;
            }
        }

        WorkbookCell out;
        if (type == QLatin1String("inlineStr")) {
            if (hasInline) out = WorkbookCell::fromText(inlineText);
        } else if (!hasValue) {
            // A formatted cell without a value, or a formula never calculated.
            if (hasFormula) out = WorkbookCell::fromError(QString());
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= shared_.size()) return false;
            out = WorkbookCell::fromText(shared_[index]);
        } else if (type == QLatin1String("b")) {
            out = WorkbookCell::fromText(value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE")
                                                                               : QStringLiteral("FALSE"));
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            out = ok ? WorkbookCell::fromNumber(number) : WorkbookCell::fromText(value);
        } else {
            // "str" (a formula's text), "e" (an error such as #N/A), "d" (a date as text).
            out = WorkbookCell::fromText(Unescape(value));
        }
        if (out.isEmpty() || (out.type == WorkbookCell::Type::Text && out.text.isEmpty()))
            return true;  // empty texts read as empty cells, as in .xls

        std::vector<WorkbookCell>& cells = rows[row];
        if (int(cells.size()) < column) cells.resize(column);
        cells[column - 1] = out;
        width = std::max(width, column);
        return true;
    }

    QXmlStreamReader& xml_;
    const QStringList& shared_;
    int column_ = 0;
};

}  // namespace

std::optional<Worksheet> ReadXlsxWorksheet(const QString& path, const QString& sheetName, QString* error)
{
    auto fail = [&](const QString& text) -> std::optional<Worksheet> {
        if (error) *error = text;
        return std::nullopt;
    };
    ZipArchive zip(path);
    if (!zip.isOpen()) return fail(Damaged(path));
    auto tooLarge = [&] { return fail(QStringLiteral("'%1' 的內容太大，無法讀取。").arg(Shown(path))); };
    QByteArray bytes;
    // One part into `bytes`; false with the error set when it cannot be read whole.
    auto readPart = [&](const QString& part) {
        switch (zip.read(part, &bytes)) {
            case ZipArchive::Status::Ok:
                return true;
            case ZipArchive::Status::TooLarge:
                tooLarge();
                return false;
            default:
                fail(Damaged(path));
                return false;
        }
    };

    // The workbook part, named by the package's own relationships.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const auto& [id, rel] : ReadRelationships(zip, QString()))
        if (rel.type.endsWith(QLatin1String("/officeDocument"))) workbookPart = rel.target;
    if (!readPart(workbookPart)) return std::nullopt;

    // The sheet's relationship id, its letter case as the workbook has it.
    QString sheetId;
    QString foundName;
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd() && sheetId.isEmpty()) {
            xml.readNext();
            if (!xml.isStartElement() || !Is(xml, "sheet")) continue;
            const QXmlStreamAttributes a = xml.attributes();
            const QString name = a.value(QLatin1String("name")).toString();
            if (name.compare(sheetName, Qt::CaseInsensitive) != 0) continue;
            for (const QXmlStreamAttribute& attr : a)
                if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                    sheetId = attr.value().toString();
            foundName = name;
            if (sheetId.isEmpty()) return fail(Damaged(path));
        }
        if (xml.hasError()) return fail(Damaged(path));
    }
    if (sheetId.isEmpty())
        return fail(QStringLiteral("活頁簿 '%1' 中沒有名為 '%2' 的工作表。").arg(Shown(path), sheetName));

    const std::map<QString, Relationship> rels = ReadRelationships(zip, workbookPart);
    const auto sheetRel = rels.find(sheetId);
    if (sheetRel == rels.end()) return fail(Damaged(path));

    QStringList shared;
    QString sharedPart;
    for (const auto& [id, rel] : rels)
        if (rel.type.endsWith(QLatin1String("/sharedStrings"))) sharedPart = rel.target;
    if (!sharedPart.isEmpty()) {
        if (!readPart(sharedPart)) return std::nullopt;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && Is(xml, "si")) shared.append(ReadStringItem(xml));
        }
        if (xml.hasError()) return fail(Damaged(path));
    }

    if (!readPart(sheetRel->second.target)) return std::nullopt;
    QXmlStreamReader xml(bytes);
    SheetParser parser(xml, shared);
    if (!parser.parse() || xml.hasError()) return fail(Damaged(path));
    bytes.clear();

    Worksheet sheet;
    sheet.name = foundName;
    sheet.merged = std::move(parser.merged);
    const int width = parser.width;
    const int last = parser.rows.empty() ? 0 : parser.rows.rbegin()->first;
    // One value in a far corner would make a sheet of billions of empty cells: no more cells than
    // the largest sheet of an .xls workbook (65,536 rows of 256).
    if (qint64(width) * last > qint64(65536) * 256) return tooLarge();
    auto rowAt = [&](int r) {
        auto it = parser.rows.find(r);
        std::vector<WorkbookCell> row =
            it == parser.rows.end() ? std::vector<WorkbookCell>() : std::move(it->second);
        row.resize(width);
        return row;
    };
    if (last >= 1) {
        for (const WorkbookCell& cell : rowAt(1))
            sheet.columns.append(cell.type == WorkbookCell::Type::Number ? FormatNumber(cell.number)
                                                                         : cell.text);
        sheet.rows.reserve(last - 1);
        for (int r = 2; r <= last; ++r) sheet.rows.push_back(rowAt(r));
    }
    return sheet;
}

}  // namespace zy
