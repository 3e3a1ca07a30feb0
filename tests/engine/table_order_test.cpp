// The data files' row order is the tables' order. Lists without an ORDER BY and lookups that
// take the first row follow it, not the order of the codes (which an index would give).
// The "order" fixture lists 01012100.90 before 01012100.10, and its other tables out of name
// and display order.

#include "audit/audit_engine.h"
#include "core/audit_lists.h"
#include "core/recording_desktop.h"
#include "support/engine_answers.h"
#include "support/test_support.h"
#include "tax/tax_engine.h"

#include <gtest/gtest.h>
#include <QProcess>

using namespace zy;
using namespace zytest;
using zytest::TempFolder;

namespace {

class TableOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcess build;
        build.start(QStringLiteral(ZYTOOL_PATH),
                    {QStringLiteral("build-db"), zytest::FixturePath(QStringLiteral("order")),
                     folder.file(QStringLiteral("Ftzy41.zyt"))});
        ASSERT_TRUE(build.waitForFinished(60000));
        ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
        ASSERT_TRUE(db.open(folder.path())) << db.lastError().toStdString();
    }

    QString Zytool(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(ZYTOOL_PATH), QStringList{QStringLiteral("--folder"), folder.path()} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    TempFolder folder;
    TariffConnection db;
    AnswerRecords records;
    RecordingDesktop desktop;
};

TEST_F(TableOrderTest, AuditListsTheLinesOfAHeadingInFileOrder)
{
    for (const char* code : {"01012100", "0101", "0101.21.00"}) {
        const QString report = Zytool({QStringLiteral("audit"), QString::fromLatin1(code)});
        const qsizetype first = report.indexOf(QStringLiteral("01012100.90"));
        const qsizetype second = report.indexOf(QStringLiteral("01012100.10"));
        ASSERT_GE(first, 0) << code << "\n" << report.toStdString();
        ASSERT_GE(second, 0) << code;
        EXPECT_LT(first, second) << code << ": .90 comes first in the file\n" << report.toStdString();
    }
}

TEST_F(TableOrderTest, FirstRowLookupsTakeTheFileFirstRow)
{
    // The batch row of an 8-digit code describes the file's first line of the heading.
    QueryCursor categoryList = db.query(QStringLiteral("select * from list8"));
    AuditAnswers audit(db, records, desktop, categoryList);
    audit.AuditBatchRow(QStringLiteral("01012100"), QStringLiteral("0110一般貿易"), true, true, true,
                        QStringLiteral("美國"));
    EXPECT_EQ(records.batchRowResult.description, QStringLiteral("其他改良種用馬"));

    // The tax of an 8-digit code: the first tariff line's rate (5) and the first temporary
    // rate of the prefix (2, with its VAT rate 13), not those of .10 (0; 1 and 9).
    TaxAnswers tax(db, records, desktop);
    tax.ComputeTax(QStringLiteral("01012100"), 1, 1000, QStringLiteral("美國"), true);
    EXPECT_EQ(records.taxResult.dutyRate, 2);
    EXPECT_EQ(records.taxResult.vatRate, 13);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(TableOrderTest, ListsInTableOrder)
{
    EXPECT_EQ(LoadCountries(db),
              (QStringList{QStringLiteral("美國"), QStringLiteral("日本"), QStringLiteral("中國香港")}));
    EXPECT_EQ(LoadTradeModes(db, TradeOrder::Table),
              (QStringList{QStringLiteral("2025合資合作設備"), QStringLiteral("0110一般貿易")}));
    EXPECT_EQ(LoadTradeModes(db, TradeOrder::ByInd),
              (QStringList{QStringLiteral("0110一般貿易"), QStringLiteral("2025合資合作設備")}));
}

}  // namespace
