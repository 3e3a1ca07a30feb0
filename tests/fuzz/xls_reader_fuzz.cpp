// The workbook reader in this process: our check, then FreeXL on what the check lets
// through. A crash here is FreeXL's on a file our check does not yet refuse; a user's
// file is read in a child process, where such a crash becomes a message.

#include "fuzz_support.h"
#include "workbook/workbook_reader.h"

using namespace zy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = zyfuzz::WriteFile(QStringLiteral("input.xls"),
                                           QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString error;
    const std::optional<Worksheet> sheet = ReadWorksheet(path, QStringLiteral("input"), &error);
    if (!sheet) {
        zyfuzz::Check(!error.isEmpty(), QStringLiteral("refused without a message"));
        return 0;
    }
    for (const auto& row : sheet->rows)
        zyfuzz::Check(row.size() == size_t(sheet->columns.size()), QStringLiteral("ragged row"));
    return 0;
}
