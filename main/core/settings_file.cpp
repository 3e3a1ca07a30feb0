#include "core/settings_file.h"

#include "core/safe_file.h"
#include "core/text_util.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <cmath>
#include <memory>

namespace zy {

namespace {

QStringList ReadLines(const QString& path, bool* exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists) return {};
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Line by line: a file the program wrote in UTF-8 may hold a value typed in by hand in the
    // legacy Big5 code page, and neither may spoil the other.
    QStringList lines;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines << DecodeLegacyText(line);
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Section name of a "[name]" line, or nullopt.
std::optional<QString> SectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// Key of a "key=value" line, or nullopt for comments and other lines.
std::optional<QString> KeyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';'))) return std::nullopt;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return std::nullopt;
    return t.left(eq).trimmed();
}

QString ValueOf(const QString& line)
{
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<QString> ProfileFile::value(const QString& section, const QString& key) const
{
    bool exists = false;
    const QStringList lines = ReadLines(path_, &exists);
    bool inSection = false;
    for (const QString& line : lines) {
        if (auto s = SectionOf(line)) {
            inSection = Same(*s, section);
            continue;
        }
        if (inSection) {
            auto k = KeyOf(line);
            if (k && Same(*k, key)) return ValueOf(line);
        }
    }
    return std::nullopt;
}

bool ProfileFile::write(const QString& section, const QString& key, const QString& value) const
{
    bool exists = false;
    QStringList lines = ReadLines(path_, &exists);
    // A line break would end the entry and could start a key or section of its own: each
    // break (CR LF, CR or LF) becomes one blank.
    QString oneLine = value;
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = key + QLatin1Char('=') + oneLine;
    int sectionLine = -1;
    int lastEntry = -1;  // last key line of the section
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        if (auto s = SectionOf(lines[i])) {
            if (sectionLine >= 0) break;  // past our section
            if (Same(*s, section)) sectionLine = lastEntry = i;
            continue;
        }
        if (sectionLine < 0) continue;
        if (auto k = KeyOf(lines[i])) {
            if (Same(*k, key)) {
                lines[i] = entry;
                done = true;
            } else {
                lastEntry = i;
            }
        }
    }
    if (!done) {
        if (sectionLine >= 0) {
            lines.insert(lastEntry + 1, entry);
        } else {
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        }
    }
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    // A read-only program folder with a writable "zy2004.ini" in it: written in place.
    return !WriteFileSafely(path_, bytes, true);
}

QString CutToProfileBuffer(const QString& text)
{
    int bytes = 0;
    int end = 0;
    while (end < text.size()) {
        const bool pair =
            text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const int width = text.at(end).unicode() < 0x80 ? 1 : 2;
        if (bytes + width > 29) break;
        bytes += width;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString SettingsPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("zy2004.ini"));
}

QString ReadSetting(const QString& programFolder, const QString& section, const QString& key,
                    const QString& fallback)
{
    const auto v = ProfileFile(SettingsPath(programFolder)).value(section, key);
    return CutToProfileBuffer(v ? *v : fallback);
}

bool WriteSetting(const QString& programFolder, const QString& section, const QString& key,
                  const QString& value)
{
    return ProfileFile(SettingsPath(programFolder)).write(section, key, value);
}

QString GridWidthKey(int column)
{
    return QStringLiteral("colwid") + QString::number(column);
}

std::optional<int> ReadGridColumnWidth(const QString& programFolder, const QString& section, int column)
{
    bool ok = false;
    const double twips =
        ReadSetting(programFolder, section, GridWidthKey(column), QString()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(twips) || twips < 0 || twips > 1e7) return std::nullopt;
    return static_cast<int>(std::lround(twips));
}

void WriteGridColumnWidth(const QString& programFolder, const QString& section, int column, int twips)
{
    WriteSetting(programFolder, section, GridWidthKey(column), QString::number(twips));
}

namespace {
// Organisation-less on every platform: the store is named after the program alone.
std::unique_ptr<QSettings> OpenUserStore(const QString& file)
{
    auto s = file.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("zy2004"))
                            : std::make_unique<QSettings>(file, QSettings::IniFormat);
    s->beginGroup(QStringLiteral("Options"));
    return s;
}
}  // namespace

QString UserSettings::read(const QString& key, const QString& fallback) const
{
    return OpenUserStore(file_)->value(key, fallback).toString();
}

void UserSettings::write(const QString& key, const QString& value) const
{
    OpenUserStore(file_)->setValue(key, value);
}

DeploymentSettings DeploymentSettings::Read(const QString& programFolder)
{
    ProfileFile f(QDir(programFolder).filePath(QStringLiteral("deploy.ini")));
    const QString section = QStringLiteral("Deployment");
    auto get = [&](const char* key) { return f.value(section, QLatin1String(key)).value_or(QString()); };
    DeploymentSettings d;
    d.webSite = get("webSite");
    d.supportMail = get("supportMail");
    d.makerName = get("makerName");
    d.notice = get("notice");
    d.databasePassword = get("databasePassword");
    return d;
}

}  // namespace zy
