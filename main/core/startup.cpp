#include "core/startup.h"

#include "core/settings_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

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
    if (ok)
        return v;
    double d = t.toDouble(&ok);
    if (ok && d > -9.2e18 && d < 9.2e18)
        return static_cast<long long>(d);
    return std::nullopt;
}

std::int32_t Clamp32(long long v)
{
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

WindowGeometry ReadWindowGeometry(const QString& programFolder, QSize screenTwips)
{
    WindowGeometry g;
    auto read = [&](const char* key, const char* fallback) {
        return ToInteger(ReadSetting(programFolder, QStringLiteral("Form"), QLatin1String(key), QLatin1String(fallback)));
    };
    if (auto v = read("left", "0"))
        g.left = Clamp32(std::max(0LL, *v));
    if (auto v = read("top", "0"))
        g.top = Clamp32(std::max(0LL, *v));
    if (auto v = read("wide", "10000"))
        g.width = Clamp32(*v);
    if (auto v = read("height", "7200"))
        g.height = Clamp32(*v);
    if (screenTwips.width() < g.width)
        g.width = screenTwips.width() - 100;
    if (screenTwips.height() < g.height)
        g.height = screenTwips.height() - 100;
    return g;
}

DisplaySettings ReadDisplaySettings(const QString& programFolder)
{
    DisplaySettings d;
    auto number = [&](const char* section, const char* key, const char* fallback, auto& field) {
        if (auto v = ToInteger(ReadSetting(programFolder, QLatin1String(section), QLatin1String(key), QLatin1String(fallback))))
            field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
    };
    auto group = [&](const char* section, FontSetting& f, const char* size) {
        f.face = ReadSetting(programFolder, QLatin1String(section), QStringLiteral("Fontname"), QStringLiteral("標準體"));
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
    auto flag = [&](const char* key) {
        return ReadSetting(programFolder, QStringLiteral("RESult"), QLatin1String(key), QStringLiteral("True"))
                   .compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    };
    c.importing = flag("IE");
    c.isNew = flag("new");
    c.origin = ReadSetting(programFolder, QStringLiteral("RESult"), QStringLiteral("o"), QStringLiteral("美國"));
    c.tradeMode = ReadSetting(programFolder, QStringLiteral("RESult"), QStringLiteral("t"), QStringLiteral("0110一般貿易"));
    c.specialZone = flag("dq");
    return c;
}

std::optional<QString> SaveState(const QString& programFolder, const WindowGeometry& geometry,
                                 const AuditChoices& choices, bool minimised, int widthTwips, int heightTwips)
{
    auto b = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
    struct Entry { const char* section; const char* key; QString value; };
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
        if (!WriteSetting(programFolder, QLatin1String(e.section), QLatin1String(e.key), e.value))
            return QStringLiteral("無法寫入設定檔 %1").arg(QDir::toNativeSeparators(SettingsPath(programFolder)));
    return std::nullopt;
}

}  // namespace zy
