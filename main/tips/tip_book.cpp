#include "tips/tip_book.h"

#include "core/startup.h"
#include "core/text_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zy {

QString TipFilePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(kTipFileName);
}

QString MissingTipFileText()
{
    return QStringLiteral("文件 ") + kTipFileName + QStringLiteral(" 沒有被找到嗎? ") +
           QStringLiteral("\r\n\r\n") + QStringLiteral("創建文字檔案名為 ") + kTipFileName +
           QStringLiteral(" 使用記事本每行寫一條提示。 ") +
           QStringLiteral("然後將它存放在應用程式所在的目錄 ");
}

QStringList DecodeTipLines(const QByteArray& bytes)
{
    const QString text = DecodeLegacyText(bytes);
    if (text.isEmpty()) return {};
    // CR LF as written on the old desktops; a bare LF or CR from other editors ends a line too.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineEnd);
    if (lines.last().isEmpty()) lines.removeLast();  // the break after the last line
    return lines;
}

int RandomTipNumber(double r, int count)
{
    const int n = static_cast<int>(r * count + 1);
    return count > 0 && n > count ? count : n;  // r * count may round up to count just below 1
}

bool ShowTipsAtStartup(const UserSettings& user)
{
    bool isNumber = false;
    const double value = user.read(kShowTipsKey, QStringLiteral("1")).trimmed().toDouble(&isNumber);
    return !(isNumber && value == 0);
}

bool TipBook::LoadTips(const QString& path)
{
    if (path.isEmpty() || !FileExists(path)) return false;
    tipList_.clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) tipList_ = DecodeTipLines(file.readAll());
    ChooseRandomTip();
    return true;
}

double TipBook::NextRandom()
{
    // 53 random bits give every double of [0, 1) on the 2^-53 grid, never 1 itself.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

void TipBook::ChooseRandomTip()
{
    currentTip_ = RandomTipNumber(NextRandom(), static_cast<int>(tipList_.size()));
}

std::optional<QString> TipBook::currentText() const
{
    if (tipList_.isEmpty() || currentTip_ < 1 || currentTip_ > tipList_.size()) return std::nullopt;
    return tipList_.at(currentTip_ - 1);
}

}  // namespace zy
