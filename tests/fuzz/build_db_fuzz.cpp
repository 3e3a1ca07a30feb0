// The data build: one table's CSV file from the fuzzer. The build either succeeds or names
// file, line and column; it never leaves a database behind when it fails.

#include "core/tariff_build.h"
#include "core/tariff_db.h"
#include "core/tariff_schema.h"
#include "fuzz_support.h"

#include <QRegularExpression>

using namespace zy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto& tables = TariffTables();
    const TableDef& table = tables[in.ConsumeIntegralInRange<size_t>(0, tables.size() - 1)];
    const std::string content = in.ConsumeRemainingBytesAsString();

    QDir folder(zyfuzz::Folder().path());
    folder.mkpath(QStringLiteral("data"));
    QDir dataDir(folder.filePath(QStringLiteral("data")));
    for (const QString& old : dataDir.entryList(QDir::Files)) dataDir.remove(old);
    const QString file = QString::fromLatin1(table.name) + QStringLiteral(".csv");
    zyfuzz::WriteFile(QStringLiteral("data/") + file, QByteArray::fromStdString(content));
    const QString out = folder.filePath(QStringLiteral("Ftzy41.zyt"));
    QFile::remove(out);

    const BuildResult r = BuildTariffDatabase(dataDir.path(), out);
    if (r.ok) {
        TariffConnection db;
        zyfuzz::Check(db.openFile(out), QStringLiteral("built database does not open: ") + db.lastError());
        const QueryCursor rows = db.query(QStringLiteral("select * from ") + QString::fromLatin1(table.name));
        zyfuzz::Check(rows.rowCount() >= 0, QStringLiteral("table unreadable"));
    } else {
        static const QRegularExpression form(QStringLiteral("^(.+):(\\d+):(\\d+): .+$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const auto m = form.match(r.error);
        zyfuzz::Check(m.hasMatch() && m.captured(1) == file, QStringLiteral("error form: ") + r.error);
        zyfuzz::Check(folder.entryList({QStringLiteral("Ftzy41*")}, QDir::Files | QDir::Hidden).isEmpty(),
                      QStringLiteral("failed build left a file"));
    }
    return 0;
}
