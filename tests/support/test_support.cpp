#include "support/test_support.h"

#include "core/tariff_build.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zytest {

TempFolder::TempFolder()
{
    EXPECT_TRUE(dir_.isValid());
}

QString TempFolder::file(const QString& name) const
{
    return QDir(dir_.path()).filePath(name);
}

QString FixturePath(const QString& name)
{
    return QDir(QStringLiteral(ZY_FIXTURES)).filePath(name);
}

QString BuildFixture(const QString& name, const QString& folder)
{
    const QString out = QDir(folder).filePath(QStringLiteral("Ftzy41.zyt"));
    const zy::BuildResult r = zy::BuildTariffDatabase(FixturePath(name), out);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return out;
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QString BundledDatabase()
{
    return QDir(QStringLiteral(ZY_APP_DIR)).filePath(QStringLiteral("Ftzy41.zyt"));
}

ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name)
{
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (old_)
        qputenv(name_, *old_);
    else
        qunsetenv(name_);
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

std::optional<QStringList> UnprivilegedPrefix(QString* whyNot)
{
    if (!RunningAsRoot()) return QStringList();
    const passwd* nobody = ::getpwnam("nobody");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (!nobody || nobody->pw_uid == 0 || setpriv.isEmpty()) {
        if (whyNot)
            *whyNot =
                QStringLiteral("running as root, and there is no user \"nobody\" (or no setpriv) to run as");
        return std::nullopt;
    }
    return QStringList{setpriv, QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                       QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups")};
}

QString UnprivilegedUserId()
{
    if (!RunningAsRoot()) return QString::number(::getuid());
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? QString::number(nobody->pw_uid) : QString();
}

}  // namespace zytest
