#include "codequery/catalog_tree.h"
#include "codequery/classification_rules.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QRegularExpression>

using namespace zy;

namespace {

class CatalogTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.openFile(zytest::BuildFixture(QStringLiteral("codequery"), dir.path())));
    }
    zytest::TempFolder dir;
    TariffConnection db;
};

// One line per node: indented children, key, text.
QString Dump(const CatalogTree& tree)
{
    QString out;
    for (const CatalogNode& n : tree.nodes)
        out += (n.parent < 0 ? QString()
                             : QStringLiteral("  ") + tree.nodes.at(n.parent).key + QStringLiteral(" > ")) +
               n.key + QLatin1Char(' ') + n.text + QLatin1Char('\n');
    return out;
}

TEST_F(CatalogTreeTest, SectionsAndChaptersInNumberOrderHeadingsInTableOrder)
{
    const CatalogTree tree = LoadCatalogTree(db);
    EXPECT_FALSE(tree.error.has_value());
    // Sections have no children; a chapter without headings neither; chapter 01 lists 0102
    // before 0101 because session1 holds them so.
    EXPECT_EQ(Dump(tree).toStdString(),
              "a0100 第一類　活動物；動物產品\n"
              "a0101 第一章　活動物\n"
              "  a0101 > A0102 0102改良種用家牛、非改良種用家牛等\n"
              "  a0101 > A0101 0101改良種用瀕危野馬、非改良種用其他馬等\n"
              "a0102 第二章　肉及食用雜碎\n"
              "  a0102 > A0201 0201鮮或冷藏的牛肉\n"
              "a0103 第三章　魚及其他水生無脊椎動物\n"
              "a0200 第二類　植物產品\n"
              "a0206 第六章　活樹及其他活植物\n"
              "  a0206 > A0602 0602其他活植物\n"
              "  a0206 > A0601 0601鱗莖、塊莖\n");
}

TEST_F(CatalogTreeTest, KeyKindsAreCaseSensitive)
{
    // A chapter and a heading can share their digits ("a0101" and "A0101").
    struct Case {
        const char* key;
        bool entry;
        bool heading;
    };
    const Case cases[] = {
        {"a0101", true, false}, {"A0101", false, true}, {"", false, false}, {"b0101", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsCatalogEntryKey(QString::fromUtf8(c.key)), c.entry) << c.key;
        EXPECT_EQ(IsHeadingKey(QString::fromUtf8(c.key)), c.heading) << c.key;
    }
    EXPECT_EQ(HeadingSearchText(QStringLiteral("0101改良種用")).toStdString(), "0101");
}

TEST_F(CatalogTreeTest, NotesOfSectionsAndChapters)
{
    struct Case {
        const char* key;
        std::optional<const char*> note;
    };
    const Case cases[] = {
        {"a0100", "第一類注釋：\n一、本類所稱的各屬種動物，除條文另有規定的以外，均包括其幼仔在內。"},
        {"a0101",
         "第一章注釋：\n本章包括所有活動物，但下列各項除外：\n（一）品目03.01、03.06或03."
         "07的魚、甲殼動物及軟體動物；"},
        {"a0102", std::nullopt},  // no row
        {"a0206", std::nullopt},  // a row whose note is Null
    };
    for (const Case& c : cases) {
        const std::optional<QString> note = ReadCatalogNote(db, QString::fromUtf8(c.key));
        ASSERT_EQ(note.has_value(), c.note.has_value()) << c.key;
        if (note) {
            EXPECT_EQ(note->toStdString(), *c.note) << c.key;
        }
    }
}

TEST(CatalogTree, ErrorKeepsWhatWasRead)
{
    TariffConnection closed;
    const CatalogTree tree = LoadCatalogTree(closed);
    EXPECT_TRUE(tree.nodes.empty());
    EXPECT_TRUE(tree.error.has_value());
}

// Kinds of line: "" empty, "T" the title, "P" a paragraph's first line (four blanks, then
// text) with its item label if any, "C" a continuation line (text without a leading blank);
// the program's own fixed lines stand for themselves.
QString Kind(const QString& line)
{
    static const QStringList fixed = {"貨品在本稅則目錄上的歸類，應遵循以下原則：",
                                      "規則１",
                                      "規則２",
                                      "規則３",
                                      "規則４",
                                      "規則５",
                                      "規則６",
                                      "規則。",
                                      "注 釋 ："};
    static const QRegularExpression paragraph(QStringLiteral("^    (?!\\s)(（[一二１２３]）)?"));
    if (line.isEmpty() || fixed.contains(line)) return line;
    if (line == QString(26, QLatin1Char(' ')) + QStringLiteral("商品歸類總規則")) return QStringLiteral("T");
    if (const auto m = paragraph.match(line); m.hasMatch()) return QStringLiteral("P") + m.captured(1);
    return line.at(0).isSpace() ? QStringLiteral("?") + line : QStringLiteral("C");
}

// The bundled tariff: a heading reads as its own text, never as the name of one of its lines.
TEST(CatalogTreeBundled, HeadingsByTheirOwnTexts)
{
    TariffConnection db;
    ASSERT_TRUE(db.openFile(zytest::BundledDatabase()));
    const CatalogTree tree = LoadCatalogTree(db);
    ASSERT_FALSE(tree.error.has_value());
    QHash<QString, QString> text;
    for (const CatalogNode& n : tree.nodes) text.insert(n.key, n.text);
    const std::pair<const char*, const char*> cases[] = {
        {"A0101", "0101 Horses, asses, mules and hinnies; live"},
        {"A0901",
         "0901 Coffee, whether or not roasted or decaffeinated; husks and skins; coffee substitutes "
         "containing coffee in any proportion"},
        {"A8712", "8712 Bicycles and other cycles; including delivery tricycles, not motorised"},
    };
    for (const auto& [key, want] : cases) EXPECT_EQ(text.value(QString::fromUtf8(key)).toStdString(), want);
    // No heading is named as its first line is.
    TariffConnection lines;
    ASSERT_TRUE(lines.openFile(zytest::BundledDatabase()));
    int named = 0;
    for (const CatalogNode& n : tree.nodes) {
        if (!n.key.startsWith(QLatin1Char('A')) || n.key.startsWith(QStringLiteral("A98"))) continue;
        const QueryCursor first = lines.query(
            QStringLiteral("select name from zy where codehs like ? order by codehs, code_s limit 1"),
            {n.key.mid(1) + QLatin1Char('%')});
        if (!first.atEnd() && n.text.mid(4).trimmed() == first.text(QStringLiteral("name"))) ++named;
    }
    EXPECT_EQ(named, 0);
}

TEST(ClassificationRules, LaidOutAsParagraphs)
{
    const QString text = ClassificationRulesText();
    ASSERT_FALSE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n|\r[^\n]"))));  // CR LF only
    QStringList kinds;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) kinds << Kind(line);
    // One line per paragraph: the text box wraps them (no printed line breaks mid-sentence).
    const QStringList expected = {
        "",        "T",      "",         "貨品在本稅則目錄上的歸類，應遵循以下原則：",
        "",        "規則１", "",         "P",
        "",        "規則２", "",         "P（一）",
        "P（二）", "",       "規則３",   "",
        "P",       "",       "P（１）",  "",
        "P（２）", "",       "P（３）",  "",
        "規則４",  "",       "P",        "",
        "規則５",  "",       "P",        "P（１）",
        "P（２）", "",       "規則６",   "",
        "P",       "",       "注 釋 ：", "P",
    };
    EXPECT_EQ(kinds.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(lines.last().toStdString(),
              "    出口稅則也採用《 商品名稱及編碼協調制度 》目錄,進口稅則的歸類總規則同樣適用於出口稅則");
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "    類、章及分章的標題，僅為查找方便而設；具有法律效力的歸類，應按品目條文和有關類注或章注確定，"
        "如品目、類注或章注無其他規定，按以下規則確定：")));
    // Every paragraph of the rules ends a sentence on its last line.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if ((kinds[i] == "C" || kinds[i].startsWith(QLatin1Char('P'))) &&
            (kinds[i + 1].isEmpty() || kinds[i + 1].startsWith(QLatin1Char('P')))) {
            EXPECT_TRUE(lines[i].endsWith(QStringLiteral("。")) || lines[i].endsWith(QStringLiteral("：")))
                << "line " << i << ": " << lines[i].toStdString();
        }
}

}  // namespace
