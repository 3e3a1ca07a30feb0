#include "settings/display_settings.h"

#include "core/settings_file.h"
#include "core/startup.h"
#include "settings/backup_restore.h"

#include <QDir>

#include <cmath>
#include <type_traits>

namespace zy {

namespace {

// A settings value as a whole number, as start-up reads it: decimal text is truncated.
std::optional<long long> ToInteger(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    const long long v = t.toLongLong(&ok);
    if (ok) return v;
    const double d = t.toDouble(&ok);
    if (ok && d > -9.2e18 && d < 9.2e18) return static_cast<long long>(d);
    return std::nullopt;
}

struct Group {
    const char* section;
    const char* colorKey;
    FontSetting DisplaySettings::*field;
};

// The order in which the groups are written.
const Group kGroups[] = {
    {"TXTfont", "txtcolor", &DisplaySettings::text},
    {"tablefont", "t1color", &DisplaySettings::table},
    {"hfont", "hcolor", &DisplaySettings::list},
};

const QString kStandardFace = QStringLiteral("標準體");

}  // namespace

const QStringList& OfferedFaces()
{
    static const QStringList faces = {
        QStringLiteral("新細明體"),    QStringLiteral("細明體"), QStringLiteral("華文新魏"),
        QStringLiteral("明細體"),      QStringLiteral("標準體"), QStringLiteral("華文行楷"),
        QStringLiteral("Arial Black"), QStringLiteral("Arial"),  QStringLiteral("Times New Roman")};
    return faces;
}

void ReloadDisplaySettings(const QString& programFolder, DisplaySettings& settings)
{
    auto number = [&](const char* section, const char* key, auto& field) {
        const QString text =
            ReadSetting(programFolder, QLatin1String(section), QLatin1String(key), QStringLiteral("0"));
        if (auto v = ToInteger(text)) field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
    };
    for (const Group& g : kGroups) {
        FontSetting& f = settings.*g.field;
        const QString section = QLatin1String(g.section);
        f.face = ReadSetting(programFolder, section, QStringLiteral("Fontname"), kStandardFace);
        number(g.section, "Fontitalic", f.italic);
        if (auto v = ToInteger(
                ReadSetting(programFolder, section, QStringLiteral("Fontsize"), QStringLiteral("12"))))
            f.size = static_cast<int>(*v);
        number(g.section, "Fontbold", f.bold);
    }
    number("hfont", "hcolor", settings.list.color);
    number("tablefont", "t1color", settings.table.color);
    number("TXTfont", "txtcolor", settings.text.color);
}

std::optional<int> ParseFontSize(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    // Whole points, ties to even; a font needs at least one point, and nobody reads 1000.
    const double points = std::nearbyint(d);
    if (points < 1 || points > 999) return std::nullopt;
    return static_cast<int>(points);
}

std::optional<QString> WriteDisplaySettings(const QString& programFolder, const DisplaySettings& settings)
{
    for (const Group& g : kGroups) {
        const FontSetting& f = settings.*g.field;
        if (f.face.isEmpty()) continue;
        const QString section = QLatin1String(g.section);
        const QString values[][2] = {
            {QStringLiteral("Fontname"), f.face},
            {QStringLiteral("Fontsize"), QString::number(f.size)},
            {QStringLiteral("Fontbold"), f.bold ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("Fontitalic"), f.italic ? QStringLiteral("1") : QStringLiteral("0")},
            {QLatin1String(g.colorKey), QString::number(f.color)},
        };
        for (const auto& kv : values)
            if (!WriteSetting(programFolder, section, kv[0], kv[1]))
                return QStringLiteral("無法寫入設定檔 %1")
                    .arg(QDir::toNativeSeparators(SettingsPath(programFolder)));
    }
    return std::nullopt;
}

DisplaySettings DefaultDisplaySettings()
{
    DisplaySettings d;
    d.text = {kStandardFace, 12, 0, 0, 0};
    d.table = {kStandardFace, 12, 0, 0, 0};
    d.list = {kStandardFace, 11, 0, 0, 0};
    return d;
}

WindowGeometry DefaultWindowPlace(QSize screenTwips)
{
    WindowGeometry g;
    g.width = 10000;
    g.height = 7200;
    const int left = (screenTwips.width() - g.width) / 2;
    const int top = (screenTwips.height() - g.height) / 2;
    g.left = left > 0 ? left : 0;
    g.top = top > 0 ? top : 0;
    return g;
}

bool RestoreInputWorkbook(const QString& programFolder)
{
    const QString from = FileInFolder(programFolder, QStringLiteral("input.dat"));
    if (!FileExists(from)) return false;
    return !CopyFileSafely(from, FileInFolder(programFolder, QStringLiteral("input.xls")));
}

}  // namespace zy
