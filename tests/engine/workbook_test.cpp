#include "batch/batch_templates.h"
#include "core/csv_reader.h"
#include "core/tariff_db.h"
#include "support/test_support.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace zy;
using zytest::TempFolder;

namespace {

using Row = std::vector<WorkbookCell>;

WorkbookCell T(const QString& s)
{
    return WorkbookCell::fromText(s);
}
WorkbookCell T(const char* s)
{
    return WorkbookCell::fromText(QString::fromUtf8(s));
}
WorkbookCell N(double v)
{
    return WorkbookCell::fromNumber(v);
}
WorkbookCell E()
{
    return {};
}

std::string Show(const WorkbookCell& c)
{
    switch (c.type) {
        case WorkbookCell::Type::Text:
            return "text(" + std::to_string(c.text.size()) + ") " + c.text.left(40).toStdString();
        case WorkbookCell::Type::Number:
            return "number " + QString::number(c.number, 'g', 17).toStdString();
        default:
            return "empty";
    }
}

// n UTF-16 units of Latin letters, Chinese and (where `pairs`) characters outside the BMP,
// varied by `seed` so that the record boundaries fall at different places in each string.
QString Varied(int n, int seed, bool pairs = true)
{
    static const QString pieces[] = {QStringLiteral("abc"),    QStringLiteral("稅則通查"),
                                     QStringLiteral("𠀀"),     QStringLiteral("Z"),
                                     QStringLiteral("進口，"), QStringLiteral("𪚥𠀋")};
    QString s;
    for (int i = seed; s.size() < n; ++i) {
        const QString& p = pieces[i % 6];
        if (!pairs && p.front().isHighSurrogate()) continue;
        s += p;
    }
    s.truncate(n);
    if (!s.isEmpty() && s.back().isHighSurrogate()) s.back() = QLatin1Char('x');
    return s;
}

// The cells of a sheet as any reader should see them: the header row, then the rows,
// all as wide as the widest.
std::vector<Row> Grid(const Worksheet& sheet)
{
    std::vector<Row> grid;
    Row header;
    for (const QString& name : sheet.columns) header.push_back(name.isEmpty() ? E() : T(name));
    grid.push_back(header);
    for (const Row& row : sheet.rows) grid.push_back(row);
    size_t width = 0;
    for (const Row& row : grid) width = std::max(width, row.size());
    for (Row& row : grid) row.resize(width);
    return grid;
}

void ExpectSameGrid(const std::vector<Row>& expected, const std::vector<Row>& actual,
                    const std::string& where)
{
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << where << " row " << r;
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_TRUE(actual[r][c] == expected[r][c])
                << where << " row " << r << " column " << c << ": expected " << Show(expected[r][c])
                << ", read " << Show(actual[r][c]);
    }
}

void ExpectFreeXlReads(const QString& path, const std::vector<Worksheet>& expected)
{
    for (const Worksheet& sheet : expected) {
        QString error;
        const std::optional<Worksheet> read = ReadWorksheet(path, sheet.name, &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->name, sheet.name);
        ExpectSameGrid(Grid(sheet), Grid(*read), "FreeXL " + sheet.name.toStdString());
    }
}

QJsonArray XlrdDump(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZY_SOURCE_DIR "/tests/tools/xlrd_dump.py"), path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// xlrd sees only as many rows and columns as hold cells; the rest counts as empty.
void ExpectXlrdReads(const QString& path, const std::vector<Worksheet>& expected)
{
    const QJsonArray sheets = XlrdDump(path);
    ASSERT_EQ(sheets.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject sheet = sheets[i].toObject();
        EXPECT_EQ(sheet[QStringLiteral("name")].toString(), expected[i].name);
        const std::vector<Row> want = Grid(expected[i]);
        std::vector<Row> got(want.size(), Row(want.front().size()));
        const QJsonArray rows = sheet[QStringLiteral("cells")].toArray();
        ASSERT_LE(rows.size(), qsizetype(want.size()));
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            ASSERT_LE(cells.size(), qsizetype(want[r].size()));
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const QJsonValue v = cells[c];
                ASSERT_TRUE(v.isString() || v.isDouble() || v.isNull()) << r << "," << c;
                got[r][c] = v.isString() ? T(v.toString()) : v.isDouble() ? N(v.toDouble()) : E();
            }
        }
        ExpectSameGrid(want, got, "xlrd " + expected[i].name.toStdString());
        // Header in bold, every column given a width.
        for (const QJsonValue bold : sheet[QStringLiteral("bold")].toArray())
            EXPECT_TRUE(bold.isNull() || bold.toBool()) << expected[i].name.toStdString();
        for (const QJsonValue width : sheet[QStringLiteral("widths")].toArray())
            EXPECT_GE(width.toInt(), 8 * 256) << expected[i].name.toStdString();
    }
}

void WriteOrFail(const QString& path, const std::vector<Worksheet>& sheets)
{
    QString error;
    ASSERT_TRUE(WriteWorkbook(path, sheets, &error)) << error.toStdString();
}

quint32 HeaderField(const QByteArray& file, int offset)
{
    return qFromLittleEndian<quint32>(file.constData() + offset);
}

// FreeXL 1.0.6 reads a shared string only when it ends in the record after the one it
// starts in; up to 4,110 characters that always holds.
constexpr int kFreeXlSafeText = 4110;

TEST(XlsWriter, EveryCellReadsBackThroughFreeXlAndXlrd)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    Worksheet chinese{QStringLiteral("中文 sheet"),
                      {QStringLiteral("No"), QStringLiteral("名稱"), QString(), QStringLiteral("Value")},
                      {{T("1"), T("平板電腦"), E(), N(0.1)},
                       {T("2"), E(), T("𠀀𪚥 outside the BMP"), N(-3.5)},
                       {E(), T("a \"quoted\", 'text'\r\nwith a line break"), N(1e300), N(-1e-300)},
                       {T("4"), T("平板電腦"), N(tiny), N(9007199254740993.0)},
                       {T("5"), T(""), N(0), N(123456789.123456789)}}};
    Worksheet headerOnly{QStringLiteral("output"), {QStringLiteral("No"), QStringLiteral("Memo")}, {}};
    // Distinct texts move the record boundaries through every part of a string: its
    // length, its flag, a Chinese character, a surrogate pair.
    Worksheet texts{QStringLiteral("texts"), {QStringLiteral("Text"), QStringLiteral("Length")}, {}};
    for (int i = 0; i < 90; ++i) {
        const QString s = Varied(1 + (i * 977) % kFreeXlSafeText, i, i % 3 != 0);
        texts.rows.push_back({T(s), N(s.size())});
        texts.rows.push_back({T(QString(i % 4 + 1, QLatin1Char('x'))), E()});
    }
    texts.rows.push_back({T(Varied(kFreeXlSafeText, 7)), E()});
    Worksheet many{
        QStringLiteral("Many"), {QStringLiteral("i"), QStringLiteral("half"), QStringLiteral("name")}, {}};
    for (int i = 0; i < 700; ++i)
        many.rows.push_back({N(i), N(i / 2.0), T(QStringLiteral("項目 %1").arg(i % 50))});

    const std::vector<Worksheet> sheets{chinese, headerOnly, texts, many};
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("輸出.xls"));
    WriteOrFail(path, sheets);
    const QByteArray file = zytest::ReadBytes(path);
    ASSERT_EQ(file.size() % 512, 0);
    EXPECT_EQ(file.left(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    std::vector<Worksheet> expected = sheets;
    expected[0].rows[4][1] = E();  // an empty text is not stored
    ExpectFreeXlReads(path, expected);
    ExpectXlrdReads(path, expected);
}

// The longest texts the writer stores read back through FreeXL wherever they stand in the
// shared string table; a longer one is refused rather than written unreadable.
TEST(XlsWriter, LongTextsReadBackWhereverTheyStand)
{
    Worksheet sheet{QStringLiteral("long"), {QStringLiteral("Text"), QStringLiteral("Length")}, {}};
    for (int i = 0; i < 16; ++i) {
        const QString s = Varied(8220 - i * 271, i, i % 2 == 0);
        sheet.rows.push_back({T(s), N(s.size())});
        // Short texts in between move the next long one through every place of a record.
        sheet.rows.push_back({T(Varied(1 + i * 523, i + 3)), E()});
    }
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("long.xls"));
    WriteOrFail(path, {sheet});
    ExpectFreeXlReads(path, {sheet});
    ExpectXlrdReads(path, {sheet});

    for (const QString& text : {QString(8222, QChar(0x7A05)), Varied(32767, 1)}) {
        Worksheet tooLong{QStringLiteral("long"), {QStringLiteral("Text")}, {{T("ok")}, {T(text)}}};
        const QString target = dir.file(QStringLiteral("too-long.xls"));
        QString error;
        EXPECT_FALSE(WriteWorkbook(target, {tooLong}, &error));
        EXPECT_EQ(error,
                  QStringLiteral("工作表 'long' 第 3 列第 1 欄的文字有 %1 字，超過活頁簿每格能存的 8220 字。")
                      .arg(text.size()));
        EXPECT_FALSE(QFile::exists(target));
    }
}

// What a reader cannot keep is not written: a lone surrogate becomes U+FFFD, U+0000 goes;
// a leading U+FEFF is text and stays.
TEST(XlsWriter, TextsAreStoredAsTheyReadBack)
{
    const QChar high(0xD83D), low(0xDE00), nul(0), bom(0xFEFF), fffd(QChar::ReplacementCharacter);
    Worksheet sheet{
        QStringLiteral("s"),
        {QString(bom) + QStringLiteral("No"), QStringLiteral("a") + nul},
        {{T(QString(bom) + QStringLiteral("稅")), T(QStringLiteral("x") + high + QStringLiteral("y"))},
         {T(QString(low) + high + low + high),
          T(QString(nul) + QStringLiteral("ab") + nul + QStringLiteral("c"))},
         {T(QString(nul)), T(QString(high))}}};
    Worksheet expected{
        QStringLiteral("s"),
        {QString(bom) + QStringLiteral("No"), QStringLiteral("a")},
        {{T(QString(bom) + QStringLiteral("稅")), T(QStringLiteral("x") + fffd + QStringLiteral("y"))},
         {T(QString(fffd) + high + low + fffd), T("abc")},
         {E(), T(QString(fffd))}}};
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("t.xls"));
    WriteOrFail(path, {sheet});
    ExpectFreeXlReads(path, {expected});
    ExpectXlrdReads(path, {expected});
}

TEST(XlsWriter, LargeWorkbookListsItsFatSectorsBeyondTheHeader)
{
    // About 8.5 MB: more FAT sectors than the header has room for.
    Worksheet sheet{QStringLiteral("big"), {QStringLiteral("Text"), QStringLiteral("No")}, {}};
    for (int i = 0; i < 1050; ++i)
        sheet.rows.push_back({T(QString::number(i) + Varied(kFreeXlSafeText - 4, i, false)), N(i)});
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("big.xls"));
    WriteOrFail(path, {sheet});
    const QByteArray file = zytest::ReadBytes(path);
    EXPECT_GT(HeaderField(file, 0x2C), 109u);  // FAT sectors
    EXPECT_GE(HeaderField(file, 0x48), 1u);    // DIFAT sectors
    ExpectFreeXlReads(path, {sheet});
    ExpectXlrdReads(path, {sheet});
}

TEST(XlsWriter, ConvertsWithLibreOffice)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    ASSERT_FALSE(office.isEmpty()) << "LibreOffice is not installed: scripts/install-deps.sh installs it";
    Worksheet sheet{QStringLiteral("output"),
                    {QStringLiteral("No"), QStringLiteral("名稱"), QStringLiteral("Value")},
                    {{T("1"), T("平板電腦, 臺"), N(0.5)},
                     {T("2"), E(), N(-3)},
                     {T("3"), T(Varied(8000, 2)), N(1234567)}}};
    TempFolder dir;
    WriteOrFail(dir.file(QStringLiteral("lo.xls")), {sheet});
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(office,
            {QStringLiteral("--headless"),
             QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
             QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
             QStringLiteral("--outdir"), dir.path(), dir.file(QStringLiteral("lo.xls"))});
    ASSERT_TRUE(p.waitForFinished(180000));
    const QByteArray csv = zytest::ReadBytes(dir.file(QStringLiteral("lo.csv")));
    ASSERT_FALSE(csv.isEmpty()) << p.readAllStandardError().toStdString();
    CsvReader reader(csv.toStdString());
    std::vector<Row> got;
    CsvRecord record;
    while (reader.next(record)) {
        Row row;
        for (const CsvField& f : record.fields) {
            const QString text = QString::fromStdString(f.text);
            bool number = false;
            const double value = text.toDouble(&number);
            row.push_back(text.isEmpty()                                              ? E()
                          : number && !f.quoted && record.line > 1 && row.size() == 2 ? N(value)
                                                                                      : T(text));
        }
        got.push_back(row);
    }
    // Column "No" holds texts that look like numbers: they come back as those texts.
    ExpectSameGrid(Grid(sheet), got, "LibreOffice");
}

TEST(XlsWriter, FailedWriteLeavesNothingBehind)
{
    const Worksheet good{QStringLiteral("s"), {QStringLiteral("a")}, {{N(1)}}};
    struct Case {
        const char* name;
        std::vector<Worksheet> sheets;
        const char* target;  // relative to the folder
        const char* expected;
    };
    const Case cases[] = {
        {"no such folder", {good}, "missing/out.xls", "無法寫入檔案 '%1'：找不到檔案或資料夾"},
        {"no sheet", {}, "out.xls", "活頁簿至少要有一張工作表。"},
        {"bad sheet name", {good, {QStringLiteral("a/b"), {}, {}}}, "out.xls", "工作表名稱 'a/b' 無效。"},
        {"sheet name too long",
         {{QString(32, QLatin1Char('n')), {}, {}}},
         "out.xls",
         "工作表名稱 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn' 無效。"},
        {"same sheet twice", {good, {QStringLiteral("S"), {}, {}}}, "out.xls", "工作表名稱 'S' 無效。"},
        {"too many rows",
         {{QStringLiteral("rows"), {QStringLiteral("a")}, std::vector<Row>(65536, Row{N(1)})}},
         "out.xls",
         "工作表 'rows' 超過 Excel 97-2003 的 65536 列或 256 欄。"},
        {"too many columns",
         {{QStringLiteral("cols"), {}, {Row(257, N(1))}}},
         "out.xls",
         "工作表 'cols' 超過 Excel 97-2003 的 65536 列或 256 欄。"},
        {"not a number",
         {{QStringLiteral("nan"), {QStringLiteral("a")}, {{N(1)}, {E(), N(std::nan(""))}}}},
         "out.xls",
         "工作表 'nan' 第 3 列第 2 欄的數值 nan 無法存入活頁簿。"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const QString target = dir.file(QString::fromUtf8(c.target));
        const QByteArray before("an earlier file");
        if (QFileInfo(target).dir().exists()) zytest::WriteBytes(target, before);
        QString error;
        EXPECT_FALSE(WriteWorkbook(target, c.sheets, &error)) << c.name;
        EXPECT_EQ(
            error,
            QString::fromUtf8(c.expected).replace(QStringLiteral("%1"), QDir::toNativeSeparators(target)))
            << c.name;
        if (QFileInfo(target).dir().exists()) {
            EXPECT_EQ(zytest::ReadBytes(target), before) << c.name;
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("out.xls")})
                << c.name;
        } else {
            EXPECT_TRUE(
                QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                << c.name;
        }
    }
}

TEST(XlsWriter, ReplacesAnExistingFile)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("out.xls"));
    zytest::WriteBytes(path, QByteArray(100000, 'x'));
    const Worksheet sheet{QStringLiteral("s"), {QStringLiteral("a")}, {{T("new")}}};
    WriteOrFail(path, {sheet});
    ExpectFreeXlReads(path, {sheet});
}

// A sheet of `rows` rows mixing numbers, repeated and long texts (some crossing the shared
// string table's records, some outside the BMP), empty cells and texts, rows wider than the header.
Worksheet MixedSheet(int rows, int seed)
{
    Worksheet sheet{QStringLiteral("output"), {QStringLiteral("No"), QString(), QStringLiteral("說明")}, {}};
    for (int r = 0; r < rows; ++r) {
        const int k = r * 7 + seed;
        Row row = {N(r + 0.25 * seed), T(QStringLiteral("重複%1").arg(k % 5)), T(Varied(k % 40, k))};
        if (k % 9 == 0) row[1] = E();
        if (k % 11 == 0) row[2] = T("");
        if (k % 13 == 0) row.push_back(T(QString(QChar(0xD800)) + QStringLiteral("孤")));
        if (k % 17 == 0) row[2] = T(Varied(3000 + k % 1500, k));
        sheet.rows.push_back(row);
    }
    return sheet;
}

TEST(WorkbookSpool, EverySaveWritesTheBytesWriteWorkbookWritesForTheRowsSoFar)
{
    TempFolder dir;
    const QString spooled = dir.file(QStringLiteral("spooled.xls"));
    const QString whole = dir.file(QStringLiteral("whole.xls"));
    struct Case {
        int rows;
        std::vector<int> savesAfter;
    };
    // Saves on both sides of a block of 32 rows, and with the shared strings over many records.
    const Case cases[] = {{0, {0}}, {1, {0, 1}}, {70, {0, 1, 31, 32, 33, 64, 70}}, {2500, {1000, 2500}}};
    for (const Case& c : cases) {
        const Worksheet sheet = MixedSheet(c.rows, c.rows);
        WorkbookSpool spool(sheet.name, sheet.columns);
        EXPECT_TRUE(spool.spooledToFile());
        Worksheet soFar{sheet.name, sheet.columns, {}};
        for (int r = 0; r <= c.rows; ++r) {
            if (std::find(c.savesAfter.begin(), c.savesAfter.end(), r) != c.savesAfter.end()) {
                QString error;
                ASSERT_TRUE(spool.save(spooled, &error)) << error.toStdString();
                WriteOrFail(whole, {soFar});
                ASSERT_EQ(zytest::ReadBytes(spooled), zytest::ReadBytes(whole))
                    << c.rows << " rows, saved after " << r;
            }
            if (r == c.rows) break;
            QString error;
            ASSERT_TRUE(spool.append(sheet.rows[size_t(r)], &error)) << error.toStdString();
            soFar.rows.push_back(sheet.rows[size_t(r)]);
        }
        EXPECT_EQ(spool.rowCount(), c.rows);
    }
}

TEST(WorkbookSpool, WithoutATemporaryFolderTheRowsStayInMemoryAndSaveAlike)
{
    TempFolder dir;
    const Worksheet sheet = MixedSheet(100, 3);
    std::optional<WorkbookSpool> spool;
    {
        // A temporary folder that is a file: no temporary file can be made in it.
        zytest::WriteBytes(dir.file(QStringLiteral("not-a-folder")), "x");
        const zytest::ScopedEnv noTemp("TMPDIR", dir.file(QStringLiteral("not-a-folder")).toUtf8());
        spool.emplace(sheet.name, sheet.columns);
    }
    EXPECT_FALSE(spool->spooledToFile());
    QString error;
    for (const Row& row : sheet.rows) ASSERT_TRUE(spool->append(row, &error)) << error.toStdString();
    ASSERT_TRUE(spool->save(dir.file(QStringLiteral("spooled.xls")), &error)) << error.toStdString();
    WriteOrFail(dir.file(QStringLiteral("whole.xls")), {sheet});
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("spooled.xls"))),
              zytest::ReadBytes(dir.file(QStringLiteral("whole.xls"))));
}

// What WriteWorkbook refuses, the spool refuses row by row with the same description; the rows
// before stay and are saved.
TEST(WorkbookSpool, RefusesWhatWriteWorkbookRefusesAndKeepsTheRowsBefore)
{
    TempFolder dir;
    const QStringList columns = {QStringLiteral("a"), QStringLiteral("b")};
    const Row good = {T("ok"), N(1)};
    const Row bad[] = {{T("x"), N(std::numeric_limits<double>::infinity())},
                       {T(QString(9000, QLatin1Char('y')))},
                       Row(257, N(2))};
    for (const Row& row : bad) {
        QString expected;
        EXPECT_FALSE(WriteWorkbook(dir.file(QStringLiteral("w.xls")),
                                   {{QStringLiteral("s"), columns, {good, row}}}, &expected));
        WorkbookSpool spool(QStringLiteral("s"), columns);
        QString error;
        ASSERT_TRUE(spool.append(good, &error));
        EXPECT_FALSE(spool.append(row, &error));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(spool.rowCount(), 1);
        ASSERT_TRUE(spool.save(dir.file(QStringLiteral("s.xls")), &error)) << error.toStdString();
        ExpectFreeXlReads(dir.file(QStringLiteral("s.xls")), {{QStringLiteral("s"), columns, {good}}});
    }

    // A sheet holds 65,535 rows below its header.
    WorkbookSpool full(QStringLiteral("s"), columns);
    QString error;
    for (int r = 0; r < 65535; ++r) ASSERT_TRUE(full.append({N(r)}, &error));
    EXPECT_FALSE(full.append({N(0)}, &error));
    EXPECT_EQ(error, QStringLiteral("工作表 's' 超過 Excel 97-2003 的 65536 列或 256 欄。"));

    // A name Excel does not take: nothing is appended or written.
    WorkbookSpool badName(QStringLiteral("a/b"), columns);
    EXPECT_FALSE(badName.append(good, &error));
    EXPECT_FALSE(badName.save(dir.file(QStringLiteral("n.xls")), &error));
    EXPECT_EQ(error, QStringLiteral("工作表名稱 'a/b' 無效。"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("n.xls"))));
}

TEST(WorkbookReader, ErrorsNameTheFileTheSheetOrTheColumn)
{
    TempFolder dir;
    const Worksheet sheet{QStringLiteral("input"),
                          {QStringLiteral("No"), QStringLiteral("HsCode")},
                          {{T("1"), T("8471301000")}}};
    WriteOrFail(dir.file(QStringLiteral("good.xls")), {sheet});
    const QByteArray good = zytest::ReadBytes(dir.file(QStringLiteral("good.xls")));
    zytest::WriteBytes(dir.file(QStringLiteral("empty.xls")), {});
    zytest::WriteBytes(dir.file(QStringLiteral("text.xls")), "No,HsCode\r\n1,8471301000\r\n");
    zytest::WriteBytes(dir.file(QStringLiteral("header.xls")), good.left(512));
    zytest::WriteBytes(dir.file(QStringLiteral("half.xls")), good.left(good.size() / 2));
    zytest::WriteBytes(dir.file(QStringLiteral("lastsector.xls")), good.left(good.size() - 512));
    zytest::WriteBytes(dir.file(QStringLiteral("book.xlsx.xls")),
                       QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(2000, '\0'));
    zytest::WriteBytes(dir.file(QStringLiteral("document.xls")),
                       xls::CompoundDocument(QStringLiteral("WordDocument"), xls::WorkbookStream({sheet})));
    QDir(dir.path()).mkdir(QStringLiteral("folder.xls"));

    struct Case {
        const char* file;
        const char* sheet;
        const char* expected;
    };
    const Case cases[] = {
        {"missing.xls", "input", "找不到檔案 '%1'。"},
        {"folder.xls", "input", "找不到檔案 '%1'。"},
        {"empty.xls", "input", "'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。"},
        {"text.xls", "input", "'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。"},
        {"header.xls", "input", "'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。"},
        {"half.xls", "input", "'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。"},
        {"lastsector.xls", "input", "'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。"},
        {"document.xls", "input", "'%1' 不是 Excel 97-2003 活頁簿，或檔案已損壞。"},
        {"book.xlsx.xls", "input",
         "'%1' 是 Excel 2007 以後的活頁簿（.xlsx），請另存為 Excel 97-2003 活頁簿（.xls）。"},
        {"good.xls", "output", "活頁簿 '%1' 中沒有名為 'output' 的工作表。"},
        {"good.xls", "input$", "活頁簿 '%1' 中沒有名為 'input$' 的工作表。"},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromUtf8(c.file));
        QString error;
        EXPECT_FALSE(ReadWorksheet(path, QString::fromUtf8(c.sheet), &error)) << c.file;
        EXPECT_EQ(error.toStdString(), QString::fromUtf8(c.expected)
                                           .replace(QStringLiteral("%1"), QDir::toNativeSeparators(path))
                                           .toStdString())
            << c.file;
    }
}

// A workbook whose shared string table holds `strings` (16-bit, in the order the writer
// would store them) packed the way other writers may pack it: every record filled to the
// brim, a string split wherever its record ends. Made from the writer's own workbook of
// `sheet` by replacing its table and moving the sheets' offsets along.
QByteArray PackedToTheBrim(const Worksheet& sheet, const QStringList& strings)
{
    const QByteArray stream = xls::WorkbookStream({sheet});
    auto u16 = [](const QByteArray& b, qsizetype at) {
        return qFromLittleEndian<quint16>(b.constData() + at);
    };
    auto record = [](quint16 type, const QByteArray& body) {
        QByteArray r(4, '\0');
        qToLittleEndian<quint16>(type, r.data());
        qToLittleEndian<quint16>(quint16(body.size()), r.data() + 2);
        return r + body;
    };
    QByteArray sst, body(8, '\0');
    qToLittleEndian<quint32>(quint32(strings.size()), body.data());
    qToLittleEndian<quint32>(quint32(strings.size()), body.data() + 4);
    quint16 type = 0x00FC;
    auto flush = [&] {
        sst += record(type, body);
        body.clear();
        type = 0x003C;
    };
    for (const QString& s : strings) {
        if (8224 - body.size() < 3 + 2) flush();
        QByteArray head(3, '\1');
        qToLittleEndian<quint16>(quint16(s.size()), head.data());
        body += head;
        for (qsizetype pos = 0;;) {
            qsizetype take = std::min<qsizetype>((8224 - body.size()) / 2, s.size() - pos);
            if (pos + take < s.size() && take > 0 && s[pos + take - 1].isHighSurrogate()) --take;
            for (qsizetype k = 0; k < take; ++k) {
                char unit[2];
                qToLittleEndian<quint16>(s[pos + k].unicode(), unit);
                body.append(unit, 2);
            }
            pos += take;
            if (pos == s.size()) break;
            flush();
            body += '\1';
        }
    }
    flush();
    // Replace the writer's table; the sheets behind it move by the difference.
    qsizetype begin = -1, end = -1;
    std::vector<qsizetype> sheets;
    for (qsizetype at = 0; at + 4 <= stream.size(); at += 4 + u16(stream, at + 2)) {
        const quint16 t = u16(stream, at);
        if (t == 0x0085) sheets.push_back(at + 4);
        if (t == 0x00FC)
            begin = at;
        else if (begin >= 0 && end < 0 && t != 0x003C)
            end = at;
    }
    QByteArray out = stream.left(begin) + sst + stream.mid(end);
    for (qsizetype at : sheets)
        qToLittleEndian<quint32>(
            qFromLittleEndian<quint32>(out.constData() + at) + quint32(sst.size() - (end - begin)),
            out.data() + at);
    return xls::CompoundDocument(QStringLiteral("Workbook"), out);
}

// Header "T", then texts of these lengths in a table packed to the brim: the longest that
// FreeXL reads whole, and one more. xlrd reads every one of them.
TEST(WorkbookReader, RefusesExactlyTheTextsFreeXlWouldMisread)
{
    struct Case {
        std::vector<int> lengths;
        bool readable;
    };
    const Case cases[] = {
        {{8215}, true},       {{8216}, false},        // the first text ends in the second record
        {{4000, 4213}, true}, {{4000, 4214}, false},  // the second text starts near the end of the first
        {{9000}, false},      {{30000}, false},
    };
    for (const Case& c : cases) {
        Worksheet sheet{QStringLiteral("s"), {QStringLiteral("T")}, {}};
        QStringList strings{QStringLiteral("T")};
        for (int n : c.lengths) {
            strings << QString(n, QChar(0x7A05 + int(strings.size())));
            sheet.rows.push_back({T(strings.back())});
        }
        TempFolder dir;
        const QString path = dir.file(QStringLiteral("t.xls"));
        zytest::WriteBytes(path, PackedToTheBrim(sheet, strings));
        ExpectXlrdReads(path, {sheet});
        QString error;
        const std::optional<Worksheet> read = ReadWorksheet(path, QStringLiteral("s"), &error);
        EXPECT_EQ(bool(read), c.readable) << c.lengths.back() << " " << error.toStdString();
        if (read)
            ExpectSameGrid(Grid(sheet), Grid(*read), "FreeXL");
        else
            EXPECT_EQ(error, QStringLiteral("'%1' 中有儲存格的文字太長（超過約 8000 字），無法讀取。")
                                 .arg(QDir::toNativeSeparators(path)));
    }
}

TEST(WorkbookReader, SheetsAndColumnsAreFoundWhateverTheirLetterCase)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("in.xls"));
    WriteOrFail(
        path,
        {{QStringLiteral("input2"), {QStringLiteral("x")}, {}},
         {QStringLiteral("INPUT"), {QStringLiteral("unitprice"), QStringLiteral("NO")}, {{N(2), T("1")}}}});
    QString error;
    const std::optional<Worksheet> sheet = ReadWorksheet(path, QStringLiteral("input"), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->name, QStringLiteral("INPUT"));
    EXPECT_EQ(sheet->columns, (QStringList{QStringLiteral("unitprice"), QStringLiteral("NO")}));

    const std::optional<std::vector<int>> at =
        FindColumns(*sheet, {QStringLiteral("No"), QStringLiteral("Unitprice")}, &error);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, (std::vector<int>{1, 0}));
    EXPECT_FALSE(FindColumns(
        *sheet, {QStringLiteral("No"), QStringLiteral("HsCode"), QStringLiteral("Status")}, &error));
    EXPECT_EQ(error, QStringLiteral("工作表 'INPUT' 中沒有名為 'HsCode' 的欄。"));
}

// A sheet may declare the largest size the format allows for a few cells (a stray format far
// away): what is read is what the sheet holds, not 65,535 empty rows of 256 cells.
TEST(WorkbookReader, DeclaredSizeBeyondTheCellsCostsNothing)
{
    const QString path =
        QStringLiteral(ZY_SOURCE_DIR "/tests/fuzz/corpus/xls_reader/seed-dimensions-beyond-cells.xls");
    QString error;
    const std::optional<Worksheet> sheet = ReadWorksheet(path, QStringLiteral("input"), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->columns.size(), 6);
    ASSERT_EQ(sheet->rows.size(), 2u);
    EXPECT_EQ(sheet->rows[1].size(), 6u);
    EXPECT_EQ(sheet->rows[1][1].text, QStringLiteral("0101210010"));
    EXPECT_TRUE(sheet->rows[1][4].isEmpty()) << "an empty cell inside the sheet stays";
}

TEST(BatchTemplates, FilesHoldTheirSheetsAndColumns)
{
    TempFolder dir;
    QString error;
    ASSERT_TRUE(WriteBatchTemplates(dir.path(), &error)) << error.toStdString();
    const QStringList input{
        QStringLiteral("No"),     QStringLiteral("HsCode"), QStringLiteral("Country_of_Origin"),
        QStringLiteral("Status"), QStringLiteral("Number"), QStringLiteral("Unitprice")};
    const QStringList output{QStringLiteral("No"),
                             QStringLiteral("HsCode"),
                             QStringLiteral("Describe"),
                             QStringLiteral("Gist_and_Explain"),
                             QStringLiteral("Country_of_Origin"),
                             QStringLiteral("Status"),
                             QStringLiteral("Unit"),
                             QStringLiteral("Memo"),
                             QStringLiteral("Customs_Base"),
                             QStringLiteral("Customs_Rate"),
                             QStringLiteral("Value_Added_Tax_Rate"),
                             QStringLiteral("Excise_Rate"),
                             QStringLiteral("Customs"),
                             QStringLiteral("Value_Added_Tax"),
                             QStringLiteral("Excise"),
                             QStringLiteral("Controlled_Entries"),
                             QStringLiteral("TaxMemo"),
                             QStringLiteral("Country_Used"),
                             QStringLiteral("RowStatus"),
                             QStringLiteral("Remedy_Duty")};
    const Worksheet example{QStringLiteral("input"),
                            input,
                            {{T("1"), T("8471301000"), T("美國"), T("新"), N(10), N(3500)},
                             {T("2"), T("6403990090"), T("意大利"), T("新"), N(200), N(85.5)},
                             {T("3"), T("2204210000"), T("法國"), T("新"), N(120), N(45)}}};
    const std::pair<const char*, Worksheet> files[] = {
        {"input.dat", {QStringLiteral("input"), input, {}}},
        {"input.xls", example},
        {"output.dat", {QStringLiteral("output"), output, {}}},
        {"outputE.dat", {QStringLiteral("output"), output.mid(0, 8) + output.mid(15, 4), {}}},
    };
    for (const auto& [name, sheet] : files) {
        const QString path = dir.file(QString::fromUtf8(name));
        ExpectFreeXlReads(path, {sheet});
        ExpectXlrdReads(path, {sheet});
        // The build put the same files into the program folder.
        EXPECT_EQ(zytest::ReadBytes(QDir(QStringLiteral(ZY_APP_DIR)).filePath(QString::fromUtf8(name))),
                  zytest::ReadBytes(path))
            << name;
    }

    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase())) << db.lastError().toStdString();
    for (const Row& row : example.rows) {
        const QString code = row[1].text;
        EXPECT_EQ(db.query(QStringLiteral("select name from zy where codehs = ? and code_s = ?"),
                           {code.left(8), code.mid(8)})
                      .rowCount(),
                  1)
            << code.toStdString();
    }
}

}  // namespace
