#pragma once
// The sectioned settings file "zy2004.ini" (profile-file semantics), the per-user store
// and the deployment settings.

#include <QString>
#include <optional>

namespace zy {

// A profile file: case-insensitive section and key names; writes create what is missing
// and keep every other line byte for byte. UTF-8 with CR LF; the lines that are not UTF-8 (a
// legacy file, or a value typed in by hand) are read in the code page, Big5 or GBK, that reads
// all of them best. A value that cannot be read is absent to the readers, and is left as it was.
class ProfileFile {
public:
    explicit ProfileFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // The value, or nullopt when the file, the section or the key is absent.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // False when the file could not be written.
    bool write(const QString& section, const QString& key, const QString& value) const;

private:
    QString path_;
};

// Cuts text to what a 30-byte buffer holds: 29 bytes counted as the Traditional Chinese
// code page counts them (1 for ASCII, 2 for any other character), never half a character.
QString CutToProfileBuffer(const QString& text);

QString SettingsPath(const QString& programFolder);  // the folder's "zy2004.ini"

// Value of section/key of the folder's settings file, `fallback` when absent, cut to 29 bytes.
QString ReadSetting(const QString& programFolder, const QString& section, const QString& key,
                    const QString& fallback);
bool WriteSetting(const QString& programFolder, const QString& section, const QString& key,
                  const QString& value);

// The per-user store: application "zy2004", section "Options". `file` overrides the
// platform location (tests).
class UserSettings {
public:
    explicit UserSettings(QString file = QString()) : file_(std::move(file)) {}
    QString read(const QString& key, const QString& fallback) const;
    void write(const QString& key, const QString& value) const;

private:
    QString file_;
};

// Column widths of a result grid, kept in the settings file under `section` as "colwid" +
// index, in twips.
QString GridWidthKey(int column);
// The stored width, or nullopt when none is stored or the stored value is no usable width
// (the grid then fits the column).
std::optional<int> ReadGridColumnWidth(const QString& programFolder, const QString& section, int column);
// Remembers a width the user gave a column.
void WriteGridColumnWidth(const QString& programFolder, const QString& section, int column, int twips);

inline const QString kShowTipsKey = QStringLiteral("在啟動時顯示提示");

// Supplied at installation in the program folder's "deploy.ini", section "Deployment".
struct DeploymentSettings {
    QString webSite;
    QString supportMail;
    QString makerName;
    QString notice;
    QString databasePassword;

    static DeploymentSettings Read(const QString& programFolder);
};

}  // namespace zy
