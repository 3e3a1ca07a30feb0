// The settings file: any file reads without harm; a written value reads back as written
// (on one line, blanks around it trimmed, one pair of quotes around it taken off, as a
// profile reader takes values) and every other entry of the file stays as it was; the
// 29-byte cut keeps a prefix of at most 29 bytes and as much as fits.

#include "core/settings_file.h"
#include "fuzz_support.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <utility>
#include <vector>

using namespace zy;

namespace {

int Bytes(QChar c)
{
    return c.unicode() < 0x80 ? 1 : 2;
}

void CheckCut(const QString& text)
{
    const QString cut = CutToProfileBuffer(text);
    zyfuzz::Check(text.startsWith(cut), QStringLiteral("cut is no prefix"));
    int bytes = 0;
    for (qsizetype i = 0; i < cut.size(); ++i)
        // A surrogate pair is one character.
        bytes += (cut[i].isLowSurrogate() && i > 0 && cut[i - 1].isHighSurrogate()) ? 0 : Bytes(cut[i]);
    zyfuzz::Check(bytes <= 29, QStringLiteral("cut keeps %1 bytes").arg(bytes));
    if (cut.size() < text.size()) {
        const QChar next = text[cut.size()];
        zyfuzz::Check(!(next.isLowSurrogate() && !cut.isEmpty() && cut.back().isHighSurrogate()),
                      QStringLiteral("cut splits a surrogate pair"));
        const int nextBytes =
            next.isHighSurrogate() && cut.size() + 1 < text.size() && text[cut.size() + 1].isLowSurrogate()
                ? 2
                : Bytes(next);
        zyfuzz::Check(bytes + nextBytes > 29, QStringLiteral("cut stops early"));
    }
}

// The value a profile reader gives for what was written.
QString ReadsAs(QString value)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Through the file's UTF-8 and back; a leading U+FEFF is part of the value.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    value = QString(utf8(value.toUtf8())).trimmed();
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                              (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = zyfuzz::Name(in), key = zyfuzz::Name(in);
    const QString value = zyfuzz::Units(in, 40);
    const QByteArray file = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
    CheckCut(value);

    const QString path = zyfuzz::WriteFile(QStringLiteral("zy2004.ini"), file);
    const ProfileFile profile(path);
    // Entries the file names in plain letters, as probes of what must not change.
    std::vector<std::pair<QString, QString>> probes{{section, key}};
    QString current;
    static const QRegularExpression sectionLine(QStringLiteral("^\\s*\\[\\s*([A-Za-z0-9_]+)\\s*\\]"));
    static const QRegularExpression keyLine(QStringLiteral("^\\s*([A-Za-z0-9_]+)\\s*="));
    for (const QString& line : QString::fromUtf8(file).split(QRegularExpression(QStringLiteral("\r\n|\n")))) {
        if (auto m = sectionLine.match(line); m.hasMatch())
            current = m.captured(1);
        else if (auto k = keyLine.match(line); k.hasMatch() && !current.isEmpty() && probes.size() < 64)
            probes.push_back({current, k.captured(1)});
    }
    std::vector<std::optional<QString>> before;
    for (const auto& [s, k] : probes) before.push_back(profile.value(s, k));

    if (!profile.write(section, key, value)) zyfuzz::Fail(QStringLiteral("write failed"));
    const std::optional<QString> written = profile.value(section, key);
    zyfuzz::Check(written && *written == ReadsAs(value),
                  QStringLiteral("value reads back as '%1'").arg(written.value_or(QStringLiteral("(none)"))));
    for (size_t i = 1; i < probes.size(); ++i) {
        const auto& [s, k] = probes[i];
        if (s.compare(section, Qt::CaseInsensitive) == 0 && k.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        zyfuzz::Check(profile.value(s, k) == before[i], QStringLiteral("[%1] %2 changed").arg(s, k));
    }
    return 0;
}
