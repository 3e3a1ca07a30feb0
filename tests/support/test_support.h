#pragma once
// Helpers shared by the tests: temporary folders, fixture databases, file contents.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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

}  // namespace zytest
