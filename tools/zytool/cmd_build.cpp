#include "zytool.h"

#include "batch/batch_templates.h"
#include "core/tariff_build.h"

#include <cstdio>

namespace zytool {

int BuildDb(Context&, QStringList args)
{
    if (args.size() != 2) return Usage(QStringLiteral("usage: build-db DATA_DIR OUT_FILE"));
    const zy::BuildResult r = zy::BuildTariffDatabase(args[0], args[1]);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", U8(r.error));
        return kUsage;
    }
    std::printf("%s: %d tables, %lld rows\n", U8(args[1]), r.tables, r.rows);
    return kOk;
}

int MakeWorkbooks(Context&, QStringList args)
{
    if (args.size() != 1) return Usage(QStringLiteral("usage: make-workbooks DIR"));
    QString error;
    if (!zy::WriteBatchTemplates(args[0], &error)) {
        std::fprintf(stderr, "zytool: %s\n", U8(error));
        return kUsage;
    }
    return kOk;
}

}  // namespace zytool
