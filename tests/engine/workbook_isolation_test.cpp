// Reading a user's workbook: the .xlsx reader, the child process that reads either format
// under a time and a memory limit, and the form in which the child answers.

#include "core/safe_file.h"
#include "support/test_support.h"
#include "support/workbook_support.h"
#include "workbook/isolated_reader.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"
#include "workbook/xlsx_reader.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <sys/stat.h>

using namespace zy;
using zytest::Cells;
using zytest::TempFolder;

namespace {

WorkbookCell T(const char* s)
{
    return WorkbookCell::fromText(QString::fromUtf8(s));
}
WorkbookCell T(const QString& s)
{
    return WorkbookCell::fromText(s);
}
WorkbookCell N(double v)
{
    return WorkbookCell::fromNumber(v);
}
WorkbookCell E()
{
    return {};
}

void ExpectSameCells(const Cells& expected, const Cells& actual, const std::string& where)
{
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << where << " row " << r;
        for (size_t c = 0; c < expected[r].size(); ++c) {
            const WorkbookCell& a = actual[r][c];
            const WorkbookCell& e = expected[r][c];
            // NaN is not equal to itself: compare the bits.
            const bool same = a.type == e.type && a.text == e.text &&
                              std::memcmp(&a.number, &e.number, sizeof(double)) == 0;
            EXPECT_TRUE(same) << where << " row " << r << " column " << c << ": expected " << zytest::Show(e)
                              << ", read " << zytest::Show(a);
        }
    }
}

IsolatedReadOptions Child(int timeoutMs = 60000)
{
    IsolatedReadOptions o;
    o.tool = QStringLiteral(ZYTOOL_PATH);
    o.timeoutMs = timeoutMs;
    return o;
}

const QByteArray kXlsxNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

TEST(XlsxReader, CellKindsGapsAndTheSheetByName)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("book.xlsx"));
    // Written the way spreadsheet applications write: references, rich and phonetic runs,
    // inline strings, booleans, errors, formula results, escaped control characters; the
    // second row is missing and cells without a reference follow the one before.
    const QByteArray sst = "<?xml version=\"1.0\"?><sst xmlns=\"" + kXlsxNs +
                           "\"><si><t>No</t></si><si><r><rPr><b/></rPr><t>Hs</t></r><r><t>Code</t></r>"
                           "<rPh sb=\"0\" eb=\"1\"><t>ハ</t></rPh></si><si><t xml:space=\"preserve\"> 稅則 "
                           "_x000D__x000A_二行 </t></si>"
                           "<si><t>&lt;a&amp;b&gt;</t></si></sst>";
    const QByteArray data =
        "<sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c "
        "t=\"inlineStr\"><is><t>Flag</t></is></c>"
        "<c r=\"D1\"><v>42</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>1.5E-3</v></c><c r=\"B3\" t=\"s\"><v>2</v></c><c r=\"C3\" "
        "t=\"b\"><v>1</v></c>"
        "<c r=\"D3\" t=\"e\"><v>#N/A</v></c></row>"
        "<row><c r=\"A4\" s=\"3\"/><c r=\"B4\" t=\"str\"><f>A1&amp;\"x\"</f><v>Nox</v></c><c r=\"C4\" "
        "t=\"b\"><v>0</v></c>"
        "<c r=\"F4\" t=\"s\"><v>3</v></c></row>"
        "</sheetData>";
    zytest::WriteXlsx(path, {{QStringLiteral("First"), {{N(7)}}, {}}, {QStringLiteral("Input"), {}, data}},
                      sst);

    QString error;
    const std::optional<Worksheet> sheet = ReadXlsxWorksheet(path, QStringLiteral("input"), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->name, QStringLiteral("Input"));
    EXPECT_EQ(sheet->columns,
              (QStringList{QStringLiteral("No"), QStringLiteral("HsCode"), QStringLiteral("Flag"),
                           QStringLiteral("42"), QString(), QString()}));
    ExpectSameCells({{E(), E(), E(), E(), E(), E()},
                     {N(0.0015), T(QStringLiteral(" 稅則 \r\n二行 ")), T("TRUE"), T("#N/A"), E(), E()},
                     {E(), T("Nox"), T("FALSE"), E(), E(), T("<a&b>")}},
                    sheet->rows, "xlsx");

    // The same through the child, and the first sheet by its own name.
    const std::optional<Worksheet> child =
        ReadWorksheetIsolated(path, QStringLiteral("INPUT"), Child(), &error);
    ASSERT_TRUE(child) << error.toStdString();
    ExpectSameCells(zytest::Grid(*sheet), zytest::Grid(*child), "child");
    const std::optional<Worksheet> first = ReadXlsxWorksheet(path, QStringLiteral("first"), &error);
    ASSERT_TRUE(first) << error.toStdString();
    EXPECT_EQ(first->columns, QStringList{QStringLiteral("7")});
}

TEST(XlsxReader, DamagedFilesGiveAMessageNamingTheFile)
{
    TempFolder dir;
    const QString good = dir.file(QStringLiteral("good.xlsx"));
    zytest::WriteXlsx(good, {{QStringLiteral("input"), {{T("No")}, {N(1)}}, {}}});
    const QByteArray bytes = zytest::ReadBytes(good);
    auto sheetWith = [&](const char* name, const QByteArray& data) {
        const QString p = dir.file(QString::fromLatin1(name));
        zytest::WriteXlsx(p, {{QStringLiteral("input"), {}, data}});
        return p;
    };
    struct Case {
        QString path;
        const char* expected;
    };
    const QString cut = dir.file(QStringLiteral("cut.xlsx"));
    zytest::WriteBytes(cut, bytes.left(bytes.size() / 2));
    const QString noWorkbook = dir.file(QStringLiteral("noworkbook.xlsx"));
    zytest::WriteZip(noWorkbook, {{QStringLiteral("hello.txt"), "hi"}});
    const Case cases[] = {
        {cut, "'%1' 不是 Excel 活頁簿（.xlsx），或檔案已損壞。"},
        {noWorkbook, "'%1' 不是 Excel 活頁簿（.xlsx），或檔案已損壞。"},
        {sheetWith("badxml.xlsx", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>"),
         "'%1' 不是 Excel 活頁簿（.xlsx），或檔案已損壞。"},
        {sheetWith("badref.xlsx", "<sheetData><row r=\"1\"><c r=\"A2\"><v>1</v></c></row></sheetData>"),
         "'%1' 不是 Excel 活頁簿（.xlsx），或檔案已損壞。"},
        {sheetWith("bigcolumn.xlsx", "<sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData>"),
         "'%1' 不是 Excel 活頁簿（.xlsx），或檔案已損壞。"},
        {sheetWith("badstring.xlsx",
                   "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row></sheetData>"),
         "'%1' 不是 Excel 活頁簿（.xlsx），或檔案已損壞。"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ReadAnyWorksheet(c.path, QStringLiteral("input"), &error)) << c.path.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.expected).arg(Shown(c.path))) << c.path.toStdString();
    }
    // A part that would unpack to more than the reader takes.
    const QString bomb = dir.file(QStringLiteral("bomb.xlsx"));
    zytest::WriteXlsx(bomb, {{QStringLiteral("input"),
                              {},
                              "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><!--" +
                                  QByteArray(70 << 20, ' ') + "-->"}});
    QString error;
    EXPECT_FALSE(ReadAnyWorksheet(bomb, QStringLiteral("input"), &error));
    EXPECT_EQ(error, QStringLiteral("'%1' 的內容太大，無法讀取。").arg(Shown(bomb)));
    EXPECT_LT(QFileInfo(bomb).size(), 1 << 20);
    // One value in the far corner would be a sheet of seventeen billion cells.
    const QString corner = sheetWith("corner.xlsx",
                                     "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                     "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row></sheetData>");
    EXPECT_FALSE(ReadAnyWorksheet(corner, QStringLiteral("input"), &error));
    EXPECT_EQ(error, QStringLiteral("'%1' 的內容太大，無法讀取。").arg(Shown(corner)));
}

TEST(IsolatedReader, AnswersTravelExactly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Worksheet sheet{QStringLiteral("名 Z\n"),
                    {QStringLiteral("No"), QString(), QStringLiteral("\uFEFFT12:R")},
                    {{T("a\0b"), N(-0.0), N(nan)},
                     {E(), T(QString(70000, QChar(0x7A05))), N(std::numeric_limits<double>::denorm_min())},
                     {},
                     {T("ZR E D"), N(1e308), T("\uFEFF")}}};
    sheet.rows[0][0].text = QString::fromUtf16(u"a\0b\r\nc", 6);
    const SheetAnswer back = DecodeSheetAnswer(EncodeSheetAnswer(sheet));
    ASSERT_EQ(back.kind, SheetAnswer::Kind::Sheet);
    EXPECT_EQ(back.sheet.name, sheet.name);
    EXPECT_EQ(back.sheet.columns, sheet.columns);
    ExpectSameCells(sheet.rows, back.sheet.rows, "answer");

    const SheetAnswer message = DecodeSheetAnswer(EncodeErrorAnswer(QStringLiteral("找不到檔案 'Z'。")));
    EXPECT_EQ(message.kind, SheetAnswer::Kind::Error);
    EXPECT_EQ(message.message, QStringLiteral("找不到檔案 'Z'。"));

    const QByteArray good = EncodeSheetAnswer(sheet);
    const QByteArray malformed[] = {
        QByteArray(),
        good.left(good.size() - 1),               // no end mark
        good + "R",                               // something after it
        good.mid(1),                              // no magic
        QByteArray("ZYSHEET1\nN99:input Z"),      // a length beyond the answer
        QByteArray("ZYSHEET1\nN5:inputQZ"),       // an unknown mark
        QByteArray("ZYSHEET1\nN5:inputTZ"),       // a cell before any row
        QByteArray("ZYSHEET1\nN5:inputRD12Z"),    // a short number
        QByteArray("ZYSHEET1\nN5:inputRC2:NoZ"),  // a column name after the rows
        QByteArray("ZYSHEET1\nX3:abcRZ"),         // a message with more after it
    };
    for (const QByteArray& bytes : malformed)
        EXPECT_EQ(DecodeSheetAnswer(bytes).kind, SheetAnswer::Kind::Malformed)
            << bytes.left(60).toStdString();
}

TEST(IsolatedReader, ChildReadsXlsLikeTheReaderItself)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("輸入 file.xls"));
    const Worksheet sheet{
        QStringLiteral("input"),
        {QStringLiteral("No"), QStringLiteral("HsCode"), QStringLiteral("Number")},
        {{T("1"), T("8471301000"), N(10.5)}, {E(), T("稅則\r\n二"), N(-1e-300)}, {N(3), E(), T("\uFEFF稅")}}};
    QString error;
    ASSERT_TRUE(WriteWorkbook(path, {sheet}, &error)) << error.toStdString();
    int waits = 0;
    IsolatedReadOptions o = Child();
    o.whileWaiting = [&] { ++waits; };
    const std::optional<Worksheet> child = ReadWorksheetIsolated(path, QStringLiteral("input"), o, &error);
    ASSERT_TRUE(child) << error.toStdString();
    const std::optional<Worksheet> self = ReadWorksheet(path, QStringLiteral("input"), &error);
    ASSERT_TRUE(self);
    EXPECT_EQ(child->name, self->name);
    ExpectSameCells(zytest::Grid(*self), zytest::Grid(*child), "child");
    ExpectSameCells(zytest::Grid(sheet), zytest::Grid(*child), "written");

    // The child's own messages come back as they are.
    EXPECT_FALSE(ReadWorksheetIsolated(path, QStringLiteral("output"), Child(), &error));
    EXPECT_EQ(error, QStringLiteral("活頁簿 '%1' 中沒有名為 'output' 的工作表。").arg(Shown(path)));
    const QString fifo = dir.file(QStringLiteral("pipe.xls"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ReadWorksheetIsolated(fifo, QStringLiteral("input"), Child(), &error));
    EXPECT_EQ(error, QStringLiteral("'%1' 不是一般的檔案，無法讀取。").arg(Shown(fifo)));
}

// Both readers open only a regular file: a pipe would block the reader for good, a folder is
// no workbook. Neither reaches the format check.
TEST(WorkbookReaders, RefuseAPipeAFolderAndAMissingFile)
{
    TempFolder dir;
    const QString fifo = dir.file(QStringLiteral("pipe.xls"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.file(QStringLiteral("folder.xls"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missing = dir.file(QStringLiteral("missing.xls"));
    struct Case {
        QString path;
        const char* expected;
    };
    const Case cases[] = {
        {fifo, "'%1' 不是一般的檔案，無法讀取。"},
        {folder, "找不到檔案 '%1'。"},
        {missing, "找不到檔案 '%1'。"},
    };
    using Reader = std::optional<Worksheet> (*)(const QString&, const QString&, QString*);
    const std::pair<const char*, Reader> readers[] = {{"xls", &ReadWorksheet}, {"any", &ReadAnyWorksheet}};
    for (const auto& [name, read] : readers) {
        for (const Case& c : cases) {
            QString error;
            EXPECT_FALSE(read(c.path, QStringLiteral("input"), &error))
                << name << " " << c.path.toStdString();
            EXPECT_EQ(error, QString::fromUtf8(c.expected).arg(Shown(c.path)))
                << name << " " << c.path.toStdString();
        }
    }
}

// The damaged workbooks of the fuzz corpus (FreeXL crashes, over-reads or leaks on the
// "repro" ones): through the child each gives one message naming the file.
TEST(IsolatedReader, DamagedWorkbooksOfTheFuzzCorpusGiveAMessage)
{
    const QDir corpus(QStringLiteral(ZY_SOURCE_DIR "/tests/fuzz/corpus/xls_reader"));
    const QStringList repros = corpus.entryList({QStringLiteral("repro-*")}, QDir::Files);
    ASSERT_GE(repros.size(), 8);
    for (const QString& name : repros) {
        const QString path = corpus.filePath(name);
        QString error;
        EXPECT_FALSE(ReadWorksheetIsolated(path, QStringLiteral("input"), Child(), &error))
            << name.toStdString();
        EXPECT_TRUE(error.contains(Shown(path))) << name.toStdString() << ": " << error.toStdString();
        EXPECT_FALSE(ReadWorksheet(path, QStringLiteral("input"), &error)) << name.toStdString();
    }
}

// A stand-in for the child: a script that misbehaves the way a crashing or hanging reader does.
QString Script(const TempFolder& dir, const char* name, const QByteArray& body)
{
    const QString path = dir.file(QString::fromLatin1(name));
    zytest::WriteBytes(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(IsolatedReader, CrashTimeoutAndNonsenseBecomeOneMessageNamingTheFile)
{
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("in.xls"));
    zytest::WriteBytes(file, "whatever");
    const QString prefix = QStringLiteral("無法讀取 '%1'：").arg(Shown(file));
    struct Case {
        const char* name;
        QString tool;
        int timeoutMs;
        QString expected;
    };
    const Case cases[] = {
        {"crash", Script(dir, "crash.sh", "kill -SEGV $$"), 60000,
         prefix + QStringLiteral("讀取程式異常結束，檔案可能已損壞。")},
        {"hang", Script(dir, "hang.sh", "exec sleep 60"), 400,
         prefix + QStringLiteral("讀取超過 0.4 秒仍未完成，檔案可能已損壞。")},
        {"nonsense", Script(dir, "nonsense.sh", "echo hello"), 60000,
         prefix + QStringLiteral("讀取程式的回應無法辨識（結束碼 0）。")},
        {"cut off", Script(dir, "cut.sh", "printf 'ZYSHEET1\\nN5:inputC2:No'"), 60000,
         prefix + QStringLiteral("讀取程式的回應無法辨識（結束碼 0）。")},
        {"a sheet with a failure status", Script(dir, "status.sh", "printf 'ZYSHEET1\\nN5:inputZ'; exit 1"),
         60000, prefix + QStringLiteral("讀取程式的回應無法辨識（結束碼 1）。")},
        {"out of memory", Script(dir, "memory.sh", "exit 3"), 60000,
         prefix + QStringLiteral("讀取所需的記憶體超過上限，檔案可能已損壞或太大。")},
        {"no such program", dir.file(QStringLiteral("missing-zytool")), 60000,
         prefix + QStringLiteral("無法啟動讀取程式 '%1'（")
                      .arg(Shown(dir.file(QStringLiteral("missing-zytool"))))},
    };
    for (const Case& c : cases) {
        IsolatedReadOptions o;
        o.tool = c.tool;
        o.timeoutMs = c.timeoutMs;
        QString error;
        EXPECT_FALSE(ReadWorksheetIsolated(file, QStringLiteral("input"), o, &error)) << c.name;
        EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << error.toStdString();
    }
}

TEST(IsolatedReader, AWorkbookThatWouldTakeAllMemoryStopsAtTheLimit)
{
    if (!ChildMemoryLimited()) GTEST_SKIP() << "the sanitizer build leaves the child's memory unlimited";
    // One cell at the last row and column of the largest sheet the reader takes (that of an
    // .xls workbook): every row as wide as the sheet does not fit into 512 MB.
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("wide.xlsx"));
    zytest::WriteXlsx(path,
                      {{QStringLiteral("input"),
                        {},
                        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>No</t></is></c></row>"
                        "<row r=\"65536\"><c r=\"IV65536\"><v>1</v></c></row></sheetData>"}});
    IsolatedReadOptions o = Child();
    o.memoryBytes = qint64(512) << 20;
    QString error;
    EXPECT_FALSE(ReadWorksheetIsolated(path, QStringLiteral("input"), o, &error));
    EXPECT_EQ(
        error,
        QStringLiteral("無法讀取 '%1'：讀取所需的記憶體超過上限，檔案可能已損壞或太大。").arg(Shown(path)));
}

}  // namespace
