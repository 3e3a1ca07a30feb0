// `zytool audit` prints what the engine reports, byte for byte, over a folder with the fixture database.

#include "audit_fixture.h"
#include "core/settings_file.h"
#include "support/engine_answers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace zy;
using namespace zytest;
using zytest::TempFolder;
using zytest::U;

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun Zytool(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZYTOOL_PATH), QStringList{QStringLiteral("--folder"), folder} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

class ZytoolAuditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zytest::BuildFixture(QStringLiteral("audit"), folder.path());
        ASSERT_TRUE(WriteSetting(folder.path(), QStringLiteral("TXTfont"), QStringLiteral("txtcolor"),
                                 QStringLiteral("255")));
    }
    // What the audit window shows for the same choices.
    AuditResult Expected(const QString& code, const QString& trade, bool isNew, bool importing,
                         bool specialZone, const QString& origin)
    {
        TariffConnection db;
        EXPECT_TRUE(db.open(folder.path()));
        QueryCursor categoryList = db.query(QStringLiteral("select * from list8"));
        AnswerRecords records;
        RecordingDesktop desktop;
        records.displaySettings.text.color = 255;
        AuditAnswers(db, records, desktop, categoryList)
            .AuditCode(code, trade, isNew, importing, specialZone, origin);
        return records.auditResult;
    }
    TempFolder folder;
};

TEST_F(ZytoolAuditTest, PrintsTheReportAndItsJson)
{
    struct Case {
        QStringList args;
        const char* code;
        const char* trade;
        bool isNew;
        bool importing;
        bool specialZone;
        const char* origin;
    };
    const Case cases[] = {
        {{U("8471301000")}, "8471301000", "0110一般貿易", true, true, true, "美國"},
        {{U("8471 3010"), U("--export"), U("--special-zone")},
         "8471 3010",
         "0110一般貿易",
         true,
         false,
         true,
         "美國"},
        {{U("0303110000"), U("--origin"), U("日本"), U("--used"), U("--trade"), U("0110 一般貿易"),
          U("--other-area")},
         "0303110000",
         "0110 一般貿易",
         false,
         true,
         false,
         "日本"},
        {{U("850110"), U("--used")}, "850110", "0110一般貿易", false, true, true, "美國"},
        {{U("84719999")}, "84719999", "0110一般貿易", true, true, true, "美國"},
    };
    for (const Case& c : cases) {
        const AuditResult expected =
            Expected(U(c.code), U(c.trade), c.isNew, c.importing, c.specialZone, U(c.origin));
        ASSERT_TRUE(expected.reportText.contains(U("\r\n")));

        const ToolRun text = Zytool(folder.path(), QStringList{U("audit")} + c.args);
        EXPECT_EQ(text.exitCode, 0) << c.code;
        EXPECT_EQ(text.out, expected.reportText.toUtf8()) << c.code;
        EXPECT_EQ(text.err, QByteArray()) << c.code;

        const ToolRun json =
            Zytool(folder.path(), QStringList{U("audit")} + c.args + QStringList{U("--json")});
        EXPECT_EQ(json.exitCode, 0) << c.code;
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        EXPECT_EQ(o.value(U("reportText")).toString(), expected.reportText) << c.code;
        EXPECT_EQ(o.value(U("reportColor")).toInteger(-1), expected.reportColor) << c.code;
        EXPECT_EQ(o.value(U("noteCcc")).toBool(), expected.noteCcc) << c.code;
        EXPECT_EQ(o.value(U("noteUsedMachinery")).toBool(), expected.noteUsedMachinery) << c.code;
        EXPECT_EQ(o.value(U("noteCccNotInspected")).toBool(), expected.noteCccNotInspected) << c.code;
        EXPECT_TRUE(o.value(U("messages")).isArray()) << c.code;
        EXPECT_TRUE(o.value(U("messages")).toArray().isEmpty()) << c.code;
    }
}

TEST_F(ZytoolAuditTest, MessagesGoToStandardErrorAndIntoTheJson)
{
    const ToolRun text = Zytool(folder.path(), {U("audit"), U("123")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, QByteArray());
    EXPECT_EQ(text.err, U("稅則通查助理工具2004: 對不起！編碼最少要四位元\n").toUtf8());
    // A message without a title of its own carries the program's default title.
    const ToolRun longCode = Zytool(folder.path(), {U("audit"), U("12345678901")});
    EXPECT_EQ(longCode.err, U("稅則通查助理工具: 很抱歉!您輸入的商品編碼位元數有誤!\n").toUtf8());

    const ToolRun json = Zytool(folder.path(), {U("audit"), U("123"), U("--json")});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(o.value(U("reportText")).toString(), QString());
    EXPECT_EQ(o.value(U("reportColor")).toInteger(-1), 255);
    EXPECT_EQ(o.value(U("messages")).toArray(),
              QJsonArray({QJsonObject{{U("title"), kAppTitle}, {U("text"), U("對不起！編碼最少要四位元")}}}));
}

TEST_F(ZytoolAuditTest, BadUsageAndMissingDatabase)
{
    const QStringList bad[] = {
        {U("audit")},
        {U("audit"), U("8471"), U("8472")},
        {U("audit"), U("8471"), U("--special-zone"), U("--other-area")},
        {U("audit"), U("8471"), U("--trade")},
        {U("audit"), U("8471"), U("--imported")},
    };
    for (const QStringList& args : bad) {
        const ToolRun r = Zytool(folder.path(), args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.out, QByteArray()) << args.join(QLatin1Char(' ')).toStdString();
    }
    TempFolder empty;
    const ToolRun r = Zytool(empty.path(), {U("audit"), U("8471")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QByteArray());
}

}  // namespace
