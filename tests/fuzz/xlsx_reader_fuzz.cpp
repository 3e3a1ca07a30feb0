// The .xlsx reader: any bytes give a sheet or a message; a sheet is as wide in every row as
// its header. The zip archive and the XML come from the fuzzer alike.

#include "fuzz_support.h"
#include "workbook/xlsx_reader.h"

using namespace zy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = zyfuzz::WriteFile(QStringLiteral("input.xlsx"),
                                           QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString error;
    const std::optional<Worksheet> sheet = ReadXlsxWorksheet(path, QStringLiteral("input"), &error);
    if (!sheet) {
        zyfuzz::Check(!error.isEmpty(), QStringLiteral("refused without a message"));
        return 0;
    }
    for (const auto& row : sheet->rows)
        zyfuzz::Check(row.size() == size_t(sheet->columns.size()), QStringLiteral("ragged row"));
    return 0;
}
