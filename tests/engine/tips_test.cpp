// Tip of the day: the tip file, the random choice and the start-up switch.

#include "support/test_support.h"
#include "tips/tip_book.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

using namespace zy;
using zytest::TempFolder;

namespace {

TEST(TipFile, EveryLineIsATip)
{
    struct Case {
        QByteArray bytes;
        QStringList tips;
    };
    const Case cases[] = {
        {"", {}},
        {"one tip", {"one tip"}},
        {"one tip\r\n", {"one tip"}},
        {"\r\n", {""}},                      // one empty tip
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // an empty line in between is a tip
        {"a\r\n\r\n", {"a", ""}},            // and at the end
        {"a\nb\rc", {"a", "b", "c"}},        // other editors' line ends
        {"\xEF\xBB\xBF"
         "甲\r\n乙",
         {"甲", "乙"}},  // UTF-8 with a byte-order mark
        {"  blanks stay  \r\n", {"  blanks stay  "}},
        // A legacy file in Big5: 您知道嗎？ / 按F1開啟說明。
        {"\xb1\x7a\xaa\xbe\xb9\x44\xb6\xdc\xa1\x48\x0d\x0a\xab\xf6\x46\x31\xb6\x7d\xb1\xd2\xbb\xa1\xa9\xfa"
         "\xa1\x43\x0d\x0a",
         {"您知道嗎？", "按F1開啟說明。"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeTipLines(c.bytes), c.tips) << c.bytes.toStdString();
}

TEST(TipFile, LoadTipsFromTheFolder)
{
    TempFolder dir;
    const QString path = TipFilePath(dir.path());
    EXPECT_EQ(QDir(dir.path()).relativeFilePath(path), QStringLiteral("TIPOFDAY.TXT"));

    TipBook missing(1);
    EXPECT_FALSE(missing.LoadTips(path));
    EXPECT_FALSE(missing.LoadTips(QString()));
    EXPECT_FALSE(missing.currentText());

    QDir(dir.path()).mkdir(QStringLiteral("TIPOFDAY.TXT"));  // a folder is no tip file
    EXPECT_FALSE(missing.LoadTips(path));
    QDir(dir.path()).rmdir(QStringLiteral("TIPOFDAY.TXT"));

    zytest::WriteBytes(path, "");
    TipBook empty(1);
    EXPECT_TRUE(empty.LoadTips(path));
    EXPECT_TRUE(empty.tipList().isEmpty());
    EXPECT_FALSE(empty.currentText());  // nothing to show, and no explanation either

    zytest::WriteBytes(path, "only this\r\n");
    TipBook one(7);
    ASSERT_TRUE(one.LoadTips(path));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(one.currentTip(), 1);
        EXPECT_EQ(one.currentText(), QStringLiteral("only this"));
        one.ChooseRandomTip();
    }
}

TEST(TipFile, MissingFileExplanation)
{
    EXPECT_EQ(MissingTipFileText(), QStringLiteral("文件 TIPOFDAY.TXT 沒有被找到嗎? \r\n\r\n創建文字檔案名為 "
                                                   "TIPOFDAY.TXT 使用記事本每行寫一條提示。 "
                                                   "然後將它存放在應用程式所在的目錄 "));
}

TEST(RandomTip, IntegerPartOfRTimesCountPlusOne)
{
    const double belowOne = std::nextafter(1.0, 0.0);
    struct Case {
        double r;
        int count, tip;
    };
    const Case cases[] = {
        {0.0, 5, 1}, {0.1999, 5, 1},   {0.2, 5, 2},      {0.5, 4, 3},      {0.7999, 5, 4},
        {0.8, 5, 5}, {belowOne, 5, 5}, {belowOne, 3, 3}, {belowOne, 1, 1}, {belowOne, 12345, 12345},
        {0.3, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RandomTipNumber(c.r, c.count), c.tip) << c.r << " x " << c.count;
}

TEST(RandomTip, UniformOverEveryTipAndRepeatsAllowed)
{
    TempFolder dir;
    zytest::WriteBytes(TipFilePath(dir.path()), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    TipBook book(20040601);
    ASSERT_TRUE(book.LoadTips(TipFilePath(dir.path())));
    QMap<int, int> seen;
    int repeats = 0;
    int previous = book.currentTip();
    constexpr int kDraws = 6000;
    for (int i = 0; i < kDraws; ++i) {
        book.ChooseRandomTip();
        ++seen[book.currentTip()];
        repeats += book.currentTip() == previous;
        previous = book.currentTip();
        EXPECT_EQ(book.currentText(), QString::number(book.currentTip()));
    }
    ASSERT_EQ(seen.keys(), QList<int>({1, 2, 3, 4, 5, 6}));
    for (int n : seen) EXPECT_NEAR(n, kDraws / 6, 150);  // the seed is fixed, so this is no gamble
    EXPECT_NEAR(repeats, kDraws / 6, 150);               // the same tip may come twice in a row

    for (int i = 0; i < 100000; ++i) {
        const double r = book.NextRandom();
        ASSERT_TRUE(r >= 0.0 && r < 1.0) << r;
    }
}

TEST(RandomTip, TheSeedDecidesTheSequence)
{
    auto sequence = [](std::uint64_t seed) {
        TipBook book(seed);
        QList<double> values;
        for (int i = 0; i < 8; ++i) values << book.NextRandom();
        return values;
    };
    EXPECT_EQ(sequence(1086053400000), sequence(1086053400000));
    EXPECT_NE(sequence(1086053400000), sequence(1086053400001));
}

TEST(TipSwitch, ShownUnlessStoredAsTheNumberZero)
{
    TempFolder dir;
    const UserSettings user(dir.file(QStringLiteral("user.conf")));
    EXPECT_TRUE(ShowTipsAtStartup(user));  // a new user
    struct Case {
        const char* stored;
        bool shown;
    };
    for (const Case& c :
         {Case{"1", true}, Case{"0", false}, Case{"00", false}, Case{" 0", false}, Case{"2", true}}) {
        user.write(kShowTipsKey, QLatin1String(c.stored));
        EXPECT_EQ(ShowTipsAtStartup(user), c.shown) << c.stored;
    }
}

// The help page in the program folder: every link inside it leads somewhere.
TEST(HelpPage, InnerLinksResolve)
{
    const QString html = QString::fromUtf8(zytest::ReadBytes(QStringLiteral(ZY_SOURCE_DIR "/app/zy.html")));
    ASSERT_FALSE(html.isEmpty());
    QSet<QString> ids;
    for (const auto& m : QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(html))
        ids << m.captured(1);
    int links = 0;
    for (const auto& m : QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html)) {
        EXPECT_TRUE(ids.contains(m.captured(1))) << m.captured(1).toStdString();
        ++links;
    }
    EXPECT_GT(links, 10);
}

}  // namespace
