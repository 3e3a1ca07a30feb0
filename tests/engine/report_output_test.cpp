#include "output/report_output.h"
#include "core/recording_desktop.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace zy;
using zytest::TempFolder;

namespace {

const QString kReport = QStringLiteral("您好！\r\n監管代碼：  AB\r\n    入境貨物通關單、");

QByteArray TimeLine(const QDateTime& when)
{
    return OutputTimeLine(when).toUtf8();
}

TEST(SaveReportText, PlainFileLayoutAndMessage)
{
    TempFolder dir;
    RecordingDesktop desktop;
    desktop.fileAnswers << dir.file(QStringLiteral("report"));
    SaveReportText(desktop, kReport);
    const QString written = dir.file(QStringLiteral("report.txt"));
    EXPECT_EQ(zytest::ReadBytes(written), kReport.toUtf8() + "\r\n" + TimeLine(desktop.clock) + "\r\n");
    EXPECT_TRUE(TimeLine(desktop.clock).startsWith("輸出時間："));
    // The date as the program shows dates, whatever the desktop's language.
    const std::pair<QDateTime, const char*> times[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(15, 4, 5)), "輸出時間：2026/12/16 15:04:05"},
        {QDateTime(QDate(2004, 6, 1), QTime(9, 30, 0)), "輸出時間：2004/6/1 09:30:00"}};
    for (const auto& [when, line] : times) EXPECT_EQ(TimeLine(when).toStdString(), line);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("稅則通查助理工具2004"));
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("已保存到") + QDir::toNativeSeparators(written) + QStringLiteral("文件中!"));
}

TEST(SaveReportText, NameRules)
{
    struct Case {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {"plain", "plain.txt"},
        {"notes.log", "notes.log"},
        {"with.dot/inside", "with.dot/inside"},  // a dot in a folder name counts too
        {"already.txt", "already.txt"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        QDir(dir.path()).mkdir(QStringLiteral("with.dot"));
        RecordingDesktop desktop;
        desktop.fileAnswers << dir.file(QString::fromUtf8(c.chosen));
        SaveReportText(desktop, kReport);
        EXPECT_TRUE(QFile::exists(dir.file(QString::fromUtf8(c.written)))) << c.chosen;
    }
}

TEST(SaveReportText, BlankCancelOverwriteAndErrors)
{
    TempFolder dir;
    RecordingDesktop desktop;
    desktop.fileAnswers << dir.file(QStringLiteral("never"));
    SaveReportText(desktop, QStringLiteral("    "));  // blanks only: no dialog at all
    EXPECT_EQ(desktop.fileAnswers.size(), 1);
    desktop.fileAnswers.clear();
    SaveReportText(desktop, QStringLiteral("\r\n"));  // a line break is content: the dialog opens, cancelled
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    desktop.fileAnswers << dir.file(QStringLiteral("same.txt")) << dir.file(QStringLiteral("same.txt"));
    SaveReportText(desktop, QStringLiteral("first"));
    SaveReportText(desktop, QStringLiteral("second"));
    EXPECT_TRUE(zytest::ReadBytes(dir.file(QStringLiteral("same.txt"))).startsWith("second\r\n"));

    desktop.messages.clear();
    desktop.fileAnswers << dir.file(QStringLiteral("no/such/folder/x.txt"));
    SaveReportText(desktop, kReport);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("稅則通查助理工具2004"));
    EXPECT_FALSE(desktop.messages[0].text.startsWith(QStringLiteral("已保存到")));
}

TEST(TitledReportFile, AlwaysAppendsTxt)
{
    TempFolder dir;
    const QDateTime when(QDate(2026, 12, 15), QTime(8, 5, 9));
    EXPECT_TRUE(WriteTitledReportFile(dir.file(QStringLiteral("out.txt")), kReport, when));
    EXPECT_EQ(zytest::ReadBytes(dir.file(QStringLiteral("out.txt.txt"))),
              "稅則通查助理工具\r\n" + kReport.toUtf8() + "\r\n" + TimeLine(when) + "\r\n");
    EXPECT_FALSE(WriteTitledReportFile(dir.file(QStringLiteral("no/such/x")), kReport, when));
}

// Reads back the text of our RTF: \par, \uN?, \tab and escaped characters.
QString RtfText(const QByteArray& rtf)
{
    QString out;
    int depth = 0, skipDepth = -1;
    for (int i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            if (rtf.mid(i, 10) == "{\\fonttbl{") skipDepth = depth;
            continue;
        }
        if (c == '}') {
            if (depth == skipDepth) skipDepth = -1;
            --depth;
            continue;
        }
        if (skipDepth >= 0 || c == '\r' || c == '\n') continue;
        if (c != '\\') {
            out += QLatin1Char(c);
            continue;
        }
        const char n = rtf[i + 1];
        if (n == '\\' || n == '{' || n == '}') {
            out += QLatin1Char(n);
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        int k = j;
        while (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) ++k;
        const int number = rtf.mid(j, k - j).toInt();
        if (k < rtf.size() && rtf[k] == ' ') ++k;
        if (word == "par")
            out += QStringLiteral("\r\n");
        else if (word == "tab")
            out += QLatin1Char('\t');
        else if (word == "u") {
            out += QChar(static_cast<ushort>(static_cast<short>(number)));
            ++k;  // the "?" fallback
        }
        i = k - 1;
    }
    return out;
}

TEST(WordOutput, RtfKeepsChineseLineBreaksAndSpecialCharacters)
{
    const QString text =
        QStringLiteral("稅則通查助理工具\r\n    {braces} and \\backslash\\\r\n第三行：￥100");
    EXPECT_EQ(RtfText(ReportToRtf(text)), text + QStringLiteral("\r\n"));
    EXPECT_TRUE(ReportToRtf(text).startsWith("{\\rtf1"));
    for (char c : ReportToRtf(text)) EXPECT_LT(static_cast<unsigned char>(c), 0x80);  // pure 7-bit
}

TEST(WordOutput, HandsAnRtfFileToTheWordProcessor)
{
    RecordingDesktop desktop;
    SendReportToWord(desktop, kReport);
    ASSERT_EQ(desktop.openedDocuments.size(), 1);
    const QString path = desktop.openedDocuments[0];
    EXPECT_TRUE(path.endsWith(QLatin1String(".rtf")));
    EXPECT_EQ(RtfText(zytest::ReadBytes(path)), kReport + QStringLiteral("\r\n"));
    // LibreOffice's own reading of the file gives the same text (in a profile of its own, so
    // that another test's LibreOffice cannot take the request).
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice is not installed: scripts/install-deps.sh installs it";
    TempFolder out;
    QProcess p;
    p.start(soffice, {QStringLiteral("--headless"),
                      QStringLiteral("-env:UserInstallation=") +
                          QUrl::fromLocalFile(out.file(QStringLiteral("profile"))).toString(),
                      QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                      QStringLiteral("--outdir"), out.path(), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString base = QFileInfo(path).completeBaseName() + QStringLiteral(".txt");
    QString txt = QString::fromUtf8(zytest::ReadBytes(out.file(base)));
    txt.remove(QChar(0xFEFF));
    EXPECT_TRUE(txt.contains(QStringLiteral("入境貨物通關單、")))
        << txt.toStdString() << p.readAllStandardError().toStdString();
    QFile::remove(path);
}

}  // namespace

namespace {

void SetModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Every hand-over to the word processor lands in one folder of the program's own (in the user's
// cache, not the shared temp folder); start-up removes those older than a day and nothing else.
TEST(WordOutput, HandOversStayInOneFolderAndOldOnesAreRemoved)
{
    TempFolder cache;
    zytest::ScopedEnv env("XDG_CACHE_HOME", cache.path().toUtf8());
    const QString folder = WordHandOverFolder();
    EXPECT_TRUE(folder.startsWith(cache.path() + QLatin1Char('/'))) << folder.toStdString();

    RecordingDesktop desktop;
    SendReportToWord(desktop, kReport);
    SendReportToWord(desktop, kReport);
    ASSERT_EQ(desktop.openedDocuments.size(), 2);
    EXPECT_NE(desktop.openedDocuments[0], desktop.openedDocuments[1]);
    for (const QString& doc : desktop.openedDocuments) EXPECT_EQ(QFileInfo(doc).absolutePath(), folder);

    const QDateTime now = QDateTime::currentDateTime();
    const QString old = desktop.openedDocuments[0];
    const QString recent = desktop.openedDocuments[1];
    const QString foreign = QDir(folder).filePath(QStringLiteral("notes.rtf"));
    zytest::WriteBytes(foreign, "{\\rtf1 mine}");
    SetModified(old, now.addSecs(-25 * 3600));
    SetModified(recent, now.addSecs(-23 * 3600));
    SetModified(foreign, now.addDays(-30));
    RemoveOldWordHandOvers(now);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(foreign));  // not a hand-over of ours
}

}  // namespace
