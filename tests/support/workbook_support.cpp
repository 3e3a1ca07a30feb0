#include "support/workbook_support.h"

#include "core/csv_reader.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <zip.h>

namespace zytest {

using zy::WorkbookCell;

void WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    for (const auto& [name, bytes] : parts) {
        // libzip takes the bytes when the archive is closed; keep them until then.
        void* copy = malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* source = zip_source_buffer(zip, copy, zip_uint64_t(bytes.size()), 1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8),
                  0);
    }
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

namespace {

QByteArray Escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray ColumnName(int column)
{
    QByteArray name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) name.prepend(char('A' + (c - 1) % 26));
    return name;
}

}  // namespace

void WriteXlsx(const QString& path, const std::vector<XlsxSheet>& sheets, const QByteArray& sharedStringsXml)
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QStringList shared;
    std::vector<std::pair<QString, QByteArray>> parts;
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" + ns +
        "\" xmlns:r=\"" + rns + "\"><sheets>";
    QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        workbook +=
            "<sheet name=\"" + Escaped(sheets[i].name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        // Absolute and relative targets both occur.
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"" +
                (i % 2 ? "/xl/worksheets/sheet" : "worksheets/sheet") + n + ".xml\"/>";
        types +=
            "<Override PartName=\"/xl/worksheets/sheet" + n +
            ".xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        QByteArray data = sheets[i].sheetData;
        if (data.isEmpty()) {
            data = "<sheetData>";
            for (size_t r = 0; r < sheets[i].rows.size(); ++r) {
                const QByteArray rn = QByteArray::number(qulonglong(r + 1));
                data += "<row r=\"" + rn + "\">";
                for (size_t c = 0; c < sheets[i].rows[r].size(); ++c) {
                    const WorkbookCell& cell = sheets[i].rows[r][c];
                    const QByteArray ref = ColumnName(int(c)) + rn;
                    if (cell.type == WorkbookCell::Type::Number) {
                        data += "<c r=\"" + ref + "\"><v>" + QByteArray::number(cell.number, 'g', 17) +
                                "</v></c>";
                    } else if (cell.type == WorkbookCell::Type::Text) {
                        qsizetype at = shared.indexOf(cell.text);
                        if (at < 0) {
                            at = shared.size();
                            shared << cell.text;
                        }
                        data += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(at) + "</v></c>";
                    }
                }
                data += "</row>";
            }
            data += "</sheetData>";
        }
        parts.push_back(
            {QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" + ns +
                 "\" xmlns:r=\"" + rns + "\">" + data + "</worksheet>"});
    }
    workbook += "</sheets></workbook>";
    QByteArray sst = sharedStringsXml;
    if (sst.isEmpty()) {
        sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + ns +
              "\" count=\"" + QByteArray::number(shared.size()) + "\">";
        for (const QString& s : shared) sst += "<si><t xml:space=\"preserve\">" + Escaped(s) + "</t></si>";
        sst += "</sst>";
    }
    rels +=
        "<Relationship Id=\"rIdS\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    types +=
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></"
        "Types>";
    parts.push_back({QStringLiteral("[Content_Types].xml"), types});
    parts.push_back(
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"});
    parts.push_back({QStringLiteral("xl/workbook.xml"), workbook});
    parts.push_back({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    parts.push_back({QStringLiteral("xl/sharedStrings.xml"), sst});
    WriteZip(path, parts);
}

Cells XlrdCells(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZY_SOURCE_DIR "/tests/tools/xlrd_dump.py"), path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray sheets = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    Cells out;
    if (sheets.isEmpty()) return out;
    for (const QJsonValue row : sheets[0].toObject()[QStringLiteral("cells")].toArray()) {
        std::vector<WorkbookCell> cells;
        for (const QJsonValue v : row.toArray())
            cells.push_back(v.isString()   ? WorkbookCell::fromText(v.toString())
                            : v.isDouble() ? WorkbookCell::fromNumber(v.toDouble())
                                           : WorkbookCell());
        out.push_back(cells);
    }
    return out;
}

std::vector<std::vector<QString>> LibreOfficeCsv(const QString& path, const QString& scratch)
{
    std::vector<std::vector<QString>> rows;
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    EXPECT_FALSE(office.isEmpty())
        << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
    if (office.isEmpty()) return rows;
    QDir().mkpath(scratch);
    QProcess p;
    p.setWorkingDirectory(scratch);
    p.start(office,
            {QStringLiteral("--headless"),
             QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(QDir(scratch).filePath(QStringLiteral("profile"))).toString(),
             QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
             QStringLiteral("--outdir"), scratch, path});
    EXPECT_TRUE(p.waitForFinished(180000));
    const QByteArray csv =
        ReadBytes(QDir(scratch).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    EXPECT_FALSE(csv.isEmpty()) << p.readAllStandardError().toStdString();
    zy::CsvReader reader(csv.toStdString());
    zy::CsvRecord record;
    while (reader.next(record)) {
        std::vector<QString> row;
        for (const zy::CsvField& f : record.fields) row.push_back(QString::fromStdString(f.text));
        rows.push_back(row);
    }
    return rows;
}

QString LibreOfficeConvert(const QString& path, const QString& extension, const QString& scratch)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    EXPECT_FALSE(office.isEmpty())
        << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
    QDir().mkpath(scratch);
    QProcess p;
    p.setWorkingDirectory(scratch);
    p.start(office, {QStringLiteral("--headless"),
                     QStringLiteral("-env:UserInstallation=") +
                         QUrl::fromLocalFile(QDir(scratch).filePath(QStringLiteral("profile"))).toString(),
                     QStringLiteral("--convert-to"), extension, QStringLiteral("--outdir"), scratch, path});
    EXPECT_TRUE(p.waitForFinished(180000));
    const QString out =
        QDir(scratch).filePath(QFileInfo(path).completeBaseName() + QLatin1Char('.') + extension);
    EXPECT_TRUE(QFileInfo::exists(out)) << p.readAllStandardError().toStdString();
    return out;
}

Cells Grid(const zy::Worksheet& sheet)
{
    Cells grid;
    std::vector<WorkbookCell> header;
    for (const QString& name : sheet.columns)
        header.push_back(name.isEmpty() ? WorkbookCell() : WorkbookCell::fromText(name));
    grid.push_back(header);
    for (const auto& row : sheet.rows) grid.push_back(row);
    size_t width = 0;
    for (const auto& row : grid) width = std::max(width, row.size());
    for (auto& row : grid) row.resize(width);
    return grid;
}

std::string Show(const WorkbookCell& c)
{
    switch (c.type) {
        case WorkbookCell::Type::Text:
            return "text \"" + c.text.left(60).toStdString() + "\"";
        case WorkbookCell::Type::Number:
            return "number " + QString::number(c.number, 'g', 17).toStdString();
        default:
            return "empty";
    }
}

}  // namespace zytest
