#pragma once
// Builds the tariff database from a folder of CSV files, one per table.

#include <QString>

namespace zy {

struct BuildResult {
    bool ok = false;
    QString error;  // "file:line:column: what is wrong"
    int tables = 0;
    long long rows = 0;
};

// Writes OUT under a temporary name and renames it at the end, so a failed build leaves
// no file behind (and an older OUT untouched).
BuildResult BuildTariffDatabase(const QString& dataDir, const QString& outFile);

}  // namespace zy
