#include "support/test_support.h"

#include "core/tariff_build.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zytest {

TempFolder::TempFolder() { EXPECT_TRUE(dir_.isValid()); }

QString TempFolder::file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

QString FixturePath(const QString& name) { return QDir(QStringLiteral(ZY_FIXTURES)).filePath(name); }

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
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QString BundledDatabase() { return QDir(QStringLiteral(ZY_APP_DIR)).filePath(QStringLiteral("Ftzy41.zyt")); }

}  // namespace zytest
