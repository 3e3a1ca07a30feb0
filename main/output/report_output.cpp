#include "output/report_output.h"

#include "core/date_text.h"
#include "core/records.h"
#include "core/safe_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>

namespace zy {

namespace {

// UTF-8 without a byte-order mark: every current editor reads it.
bool WriteText(const QString& path, const QString& text, QString* error)
{
    // In place only for an existing file in a folder the user may not write to.
    if (auto failure = WriteFileSafely(path, text.toUtf8(), true)) {
        if (error) *error = *failure;
        return false;
    }
    return true;
}

}  // namespace

QString OutputTimeLine(const QDateTime& when)
{
    return QStringLiteral("輸出時間：") + DateTimeText(when);
}

QString PlainReportFileText(const QString& reportText, const QDateTime& when)
{
    return reportText + QStringLiteral("\r\n") + OutputTimeLine(when) + QStringLiteral("\r\n");
}

QString TitledReportText(const QString& reportText, const QDateTime& when)
{
    return kReportTitle + QStringLiteral("\r\n") + reportText + QStringLiteral("\r\n") + OutputTimeLine(when);
}

bool IsBlankReport(const QString& reportText)
{
    for (QChar c : reportText)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

void SaveReportText(Desktop& desktop, const QString& reportText)
{
    if (IsBlankReport(reportText)) return;
    QString name = desktop.saveFileName(QString(), QString(), QString());
    if (name.isEmpty()) return;
    // Only a name without any dot, also in its folders, gets the extension.
    if (!name.contains(QLatin1Char('.'))) name += QStringLiteral(".txt");
    QString error;
    if (!WriteText(name, PlainReportFileText(reportText, desktop.now()), &error)) {
        desktop.message(kAppTitle, error, MessageIcon::Critical);
        return;
    }
    desktop.message(kAppTitle,
                    QStringLiteral("已保存到") + QDir::toNativeSeparators(name) + QStringLiteral("文件中!"),
                    MessageIcon::Information);
}

bool WriteTitledReportFile(const QString& path, const QString& reportText, const QDateTime& when,
                           QString* error)
{
    return WriteText(path + QStringLiteral(".txt"),
                     TitledReportText(reportText, when) + QStringLiteral("\r\n"), error);
}

QByteArray ReportToRtf(const QString& text)
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
        "{\\fonttbl{\\f0\\fnil\\fcharset136 PMingLiU;}}"
        "\\viewkind4\\pard\\f0\\fs22 ";
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == '\r') {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            rtf += "\\par\r\n";
        } else if (u == '\n') {
            rtf += "\\par\r\n";
        } else if (u == '\\' || u == '{' || u == '}') {
            rtf += '\\';
            rtf += static_cast<char>(u);
        } else if (u == '\t') {
            rtf += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            rtf += static_cast<char>(u);
        } else if (u < 0x20) {
            continue;  // other control characters have no place in a report
        } else {
            // \uN takes a signed 16-bit number; "?" is the fallback for readers without Unicode.
            rtf += "\\u" + QByteArray::number(static_cast<short>(u)) + '?';
        }
    }
    rtf += "\\par\r\n}";
    return rtf;
}

namespace {
const QString kHandOverPrefix = QStringLiteral("zy2004-report-");
}  // namespace

QString WordHandOverFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return QDir::tempPath();
    return QDir(cache).filePath(QStringLiteral("zy2004/word"));
}

void RemoveOldWordHandOvers(const QDateTime& now)
{
    // The word processor may still have a recent one open; a day later it is only litter.
    const QDir folder(WordHandOverFolder());
    const QStringList ours = {kHandOverPrefix + QStringLiteral("*.rtf")};
    for (const QFileInfo& fi : folder.entryInfoList(ours, QDir::Files | QDir::Hidden))
        if (fi.lastModified().secsTo(now) > 24 * 3600) QFile::remove(fi.absoluteFilePath());
}

void SendReportToWord(Desktop& desktop, const QString& text)
{
    QString folder = WordHandOverFolder();
    if (!QDir().mkpath(folder)) folder = QDir::tempPath();
    QTemporaryFile file(QDir(folder).filePath(kHandOverPrefix + QStringLiteral("XXXXXX.rtf")));
    file.setAutoRemove(false);  // the word processor opens it after we return
    auto fail = [&](int reason) {
        desktop.message(kAppTitle, WriteFailure(file.fileName(), FileFailureReason(file, reason)),
                        MessageIcon::Critical);
    };
    errno = 0;
    if (!file.open()) {
        if (file.fileName().isEmpty()) file.setFileName(folder);
        fail(errno);
        return;
    }
    // A document cut short (a full disk) is not handed over.
    const QByteArray rtf = ReportToRtf(text);
    errno = 0;
    if (file.write(rtf) != rtf.size() || !file.flush()) {
        const int reason = errno;
        file.remove();
        fail(reason);
        return;
    }
    file.close();
    desktop.openInWordProcessor(QFileInfo(file).absoluteFilePath());
}

}  // namespace zy
