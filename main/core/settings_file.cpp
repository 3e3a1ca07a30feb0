#include "core/settings_file.h"

#include "core/safe_file.h"
#include "core/text_util.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <vector>

#include <cmath>
#include <memory>

namespace zy {

namespace {

// One line of the file as it stands: its bytes (without the line break) are written back
// untouched unless the program changes the line.
struct RawLine {
    QByteArray bytes;
    QByteArray ending;  // "\r\n", "\n" or nothing on a last line without a break
    QString text;
    bool decoded = true;  // false: the bytes are no text of the file's encoding
};

struct ProfileLines {
    std::vector<RawLine> lines;
    // The 8-bit code page of the lines that are not UTF-8, found over all of them together.
    QByteArray legacyCodec;
    bool anyUtf8 = false;    // a line of non-ASCII UTF-8
    bool anyLegacy = false;  // a line that is not UTF-8
};

bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Characters that tell a wrong code page: undecodable bytes, private-use and control characters.
int Misreadings(const QString& text)
{
    int n = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF) || (u >= 0x80 && u <= 0x9F)) ++n;
    }
    return n;
}

QString Decode(const QByteArray& codec, const QByteArray& bytes)
{
    QStringDecoder decoder(codec.constData());
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

ProfileLines ReadProfile(const QString& path, bool* exists)
{
    ProfileLines out;
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists) return out;
    const QByteArray bytes = f.readAll();
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        RawLine line;
        if (end < 0) {
            line.bytes = bytes.mid(at);
            at = bytes.size();
        } else {
            line.bytes = bytes.mid(at, end - at);
            line.ending = "\n";
            at = end + 1;
        }
        if (line.bytes.endsWith('\r')) {
            line.bytes.chop(1);
            line.ending.prepend('\r');
        }
        out.lines.push_back(line);
    }
    // A Simplified-Chinese system writes GBK, a Traditional one Big5; their byte ranges overlap, so
    // the code page is the one that reads all the file's non-UTF-8 lines with fewer misreadings.
    QByteArray legacy;
    for (RawLine& line : out.lines) {
        QByteArray b = line.bytes;
        if (&line == &out.lines.front() && b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8);
        line.text = utf8(b);
        if (utf8.hasError()) {
            out.anyLegacy = true;
            legacy += b + '\n';
            line.decoded = false;  // for now: decoded below
        } else if (!IsAscii(b)) {
            out.anyUtf8 = true;
        }
    }
    out.legacyCodec = "Big5";
    if (!legacy.isEmpty() && Misreadings(Decode("GBK", legacy)) < Misreadings(Decode("Big5", legacy)))
        out.legacyCodec = "GBK";
    for (RawLine& line : out.lines) {
        if (line.decoded) continue;
        QByteArray b = line.bytes;
        if (&line == &out.lines.front() && b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
        line.text = Decode(out.legacyCodec, b);
        line.decoded = Misreadings(line.text) == 0;
    }
    // A last empty piece after the final line break is no line.
    if (!out.lines.empty() && out.lines.back().bytes.isEmpty() && out.lines.back().ending.isEmpty())
        out.lines.pop_back();
    return out;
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
    const ProfileLines file = ReadProfile(path_, &exists);
    bool inSection = false;
    for (const RawLine& line : file.lines) {
        if (auto s = SectionOf(line.text)) {
            inSection = Same(*s, section);
            continue;
        }
        if (inSection) {
            auto k = KeyOf(line.text);
            // A value that cannot be read counts as absent: the reader's default applies.
            if (k && Same(*k, key)) return line.decoded ? std::optional(ValueOf(line.text)) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool ProfileFile::write(const QString& section, const QString& key, const QString& value) const
{
    bool exists = false;
    ProfileLines file = ReadProfile(path_, &exists);
    std::vector<RawLine>& lines = file.lines;
    // A line break would end the entry and could start a key or section of its own: each
    // break (CR LF, CR or LF) becomes one blank.
    QString oneLine = value;
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // New lines in the file's own code page: UTF-8, or the legacy one of a file written by hand
    // on an older system, as long as that one holds the text.
    auto newLine = [&](const QString& text) {
        RawLine line;
        line.text = text;
        line.ending = "\r\n";
        line.bytes = text.toUtf8();
        if (file.anyLegacy && !file.anyUtf8) {
            QStringEncoder encoder(file.legacyCodec.constData());
            const QByteArray legacy = encoder.isValid() ? QByteArray(encoder(text)) : QByteArray();
            if (encoder.isValid() && !encoder.hasError()) line.bytes = legacy;
        }
        return line;
    };
    const QString entry = key + QLatin1Char('=') + oneLine;
    int sectionLine = -1;
    int lastEntry = -1;  // last key line of the section
    bool done = false;
    bool changed = false;
    for (int i = 0; i < int(lines.size()) && !done; ++i) {
        if (auto s = SectionOf(lines[size_t(i)].text)) {
            if (sectionLine >= 0) break;  // past our section
            if (Same(*s, section)) sectionLine = lastEntry = i;
            continue;
        }
        if (sectionLine < 0) continue;
        if (auto k = KeyOf(lines[size_t(i)].text)) {
            if (Same(*k, key)) {
                RawLine& line = lines[size_t(i)];
                // The same value stays as it is, byte for byte; a value that could not be read is
                // the user's own and is not overwritten with what the program made of it.
                if (line.decoded && ValueOf(line.text) != oneLine) {
                    line = newLine(entry);
                    changed = true;
                }
                done = true;
            } else {
                lastEntry = i;
            }
        }
    }
    if (!done) {
        changed = true;
        // The line before the new one ends in a break even if the file's last line did not.
        auto breakBefore = [&](int at) {
            if (at >= 0 && at < int(lines.size()) && lines[size_t(at)].ending.isEmpty())
                lines[size_t(at)].ending = "\r\n";
        };
        if (sectionLine >= 0) {
            breakBefore(lastEntry);
            lines.insert(lines.begin() + lastEntry + 1, newLine(entry));
        } else {
            breakBefore(int(lines.size()) - 1);
            lines.push_back(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
            lines.push_back(newLine(entry));
        }
    }
    if (!changed) return true;
    QByteArray bytes;
    for (const RawLine& l : lines) bytes += l.bytes + l.ending;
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
