#pragma once
// Helpers shared by the tests: temporary folders, fixture databases, file contents.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace zytest {

// A fresh temporary folder that is removed with the object.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;

private:
    QTemporaryDir dir_;
};

QString FixturePath(const QString& name);  // tests/fixtures/NAME

// Builds the database of tests/fixtures/NAME into `folder` as "Ftzy41.zyt" and returns
// its path; fails the current test when the build fails.
QString BuildFixture(const QString& name, const QString& folder);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// The bundled database the build put into the program folder.
QString BundledDatabase();

// Sets (or with nullopt removes) an environment variable until the object goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// File permissions only hold for a user without root's rights. This is the command prefix that
// runs a program as such a user: "nobody" through setpriv when the tests run as root, nothing
// when they already run as an ordinary user. nullopt (with the reason) when the tests run as
// root and the system has no such user.
std::optional<QStringList> UnprivilegedPrefix(QString* whyNot = nullptr);
bool RunningAsRoot();
// The numeric user id that UnprivilegedPrefix runs as.
QString UnprivilegedUserId();

}  // namespace zytest
