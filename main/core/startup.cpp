#include "core/startup.h"

#include "core/safe_file.h"
#include "core/settings_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zy {

bool FileExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() && !fi.isHidden();
}

std::optional<QString> MissingRequiredFile(const QString& programFolder)
{
    for (const char* name : {"Ftzy41.zyt", "input.xls", "input.dat", "output.dat"})
        if (!FileExists(QDir(programFolder).filePath(QLatin1String(name))))
            return QStringLiteral("找不到程式必須的%1文件").arg(QLatin1String(name));
    return std::nullopt;
}

namespace {

// Whole-number reading of a settings value; nullopt when it is no number. Decimal text
// ("7200.5") is accepted and truncated, as the width and height are written as numbers.
std::optional<long long> ToInteger(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    long long v = t.toLongLong(&ok);
    if (ok) return v;
    double d = t.toDouble(&ok);
    if (ok && d > -9.2e18 && d < 9.2e18) return static_cast<long long>(d);
    return std::nullopt;
}

std::int32_t Clamp32(long long v)
{
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// A number of any size, whole or not; nullopt when the text is no number.
std::optional<double> ToNumber(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A position or size within the screen: beyond it, the screen minus 100 twips, as the
// screen rules say for the width; numbers too large for the record are beyond any screen.
std::int32_t WithinScreen(double v, int screen)
{
    if (v > screen) return screen - 100;
    return Clamp32(static_cast<long long>(std::max(v, static_cast<double>(INT32_MIN))));
}

}  // namespace

WindowGeometry ReadWindowGeometry(const QString& programFolder, QSize screenTwips)
{
    WindowGeometry g;
    auto read = [&](const char* key, const char* fallback) {
        return ToNumber(
            ReadSetting(programFolder, QStringLiteral("Form"), QLatin1String(key), QLatin1String(fallback)));
    };
    if (auto v = read("left", "0")) g.left = std::max(0, WithinScreen(*v, screenTwips.width()));
    if (auto v = read("top", "0")) g.top = std::max(0, WithinScreen(*v, screenTwips.height()));
    if (auto v = read("wide", "10000")) g.width = WithinScreen(*v, screenTwips.width());
    if (auto v = read("height", "7200")) g.height = WithinScreen(*v, screenTwips.height());
    return g;
}

DisplaySettings ReadDisplaySettings(const QString& programFolder)
{
    DisplaySettings d;
    auto number = [&](const char* section, const char* key, const char* fallback, auto& field) {
        if (auto v = ToInteger(ReadSetting(programFolder, QLatin1String(section), QLatin1String(key),
                                           QLatin1String(fallback))))
            field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
    };
    auto group = [&](const char* section, FontSetting& f, const char* size) {
        f.face = ReadSetting(programFolder, QLatin1String(section), QStringLiteral("Fontname"),
                             QStringLiteral("標準體"));
        number(section, "Fontitalic", "0", f.italic);
        number(section, "Fontsize", size, f.size);
        number(section, "Fontbold", "0", f.bold);
    };
    group("TXTfont", d.text, "10");
    group("tablefont", d.table, "12");
    group("hfont", d.list, "12");
    number("hfont", "hcolor", "0", d.list.color);
    number("tablefont", "t1color", "0", d.table.color);
    number("TXTfont", "txtcolor", "0", d.text.color);
    return d;
}

AuditChoices ReadAuditChoices(const QString& programFolder)
{
    AuditChoices c;
    // "True" or "False" in any case, or a number (0 is false); other text keeps the default.
    auto flag = [&](const char* key) {
        const QString text =
            ReadSetting(programFolder, QStringLiteral("RESult"), QLatin1String(key), QStringLiteral("True"))
                .trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
        if (std::optional<double> v = ToNumber(text)) return *v != 0;
        return true;
    };
    c.importing = flag("IE");
    c.isNew = flag("new");
    c.origin =
        ReadSetting(programFolder, QStringLiteral("RESult"), QStringLiteral("o"), QStringLiteral("美國"));
    c.tradeMode = ReadSetting(programFolder, QStringLiteral("RESult"), QStringLiteral("t"),
                              QStringLiteral("0110一般貿易"));
    c.specialZone = flag("dq");
    return c;
}

std::optional<QString> SaveState(const QString& programFolder, const WindowGeometry& geometry,
                                 const AuditChoices& choices, bool minimised, int widthTwips, int heightTwips)
{
    auto b = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
    struct Entry {
        const char* section;
        const char* key;
        QString value;
    };
    QList<Entry> entries = {
        {"Form", "left", QString::number(geometry.left)},
        {"Form", "top", QString::number(geometry.top)},
        {"RESult", "IE", b(choices.importing)},
        {"RESult", "new", b(choices.isNew)},
        {"RESult", "o", choices.origin},
        {"RESult", "t", choices.tradeMode},
        {"RESult", "dq", b(choices.specialZone)},
    };
    if (!minimised) {
        entries.append({"Form", "wide", QString::number(widthTwips)});
        entries.append({"Form", "height", QString::number(heightTwips)});
    }
    for (const Entry& e : entries)
        if (!WriteSetting(programFolder, QLatin1String(e.section), QLatin1String(e.key), e.value)) {
            // A settings file made read-only on purpose keeps what it holds, without a word.
            if (IsReadOnlyFile(SettingsPath(programFolder))) return std::nullopt;
            return QStringLiteral("無法寫入設定檔 %1")
                .arg(QDir::toNativeSeparators(SettingsPath(programFolder)));
        }
    return std::nullopt;
}

}  // namespace zy
