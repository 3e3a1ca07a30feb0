// Our check of an .xls file's structure: any bytes, whatever chains, counts and sizes they
// declare, are judged in time and memory in proportion to their size.

#include "fuzz_support.h"
#include "workbook/xls_check.h"

using namespace zy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const XlsCheck found = CheckXlsFile(file);
    zyfuzz::Check(found == XlsCheck::Ok || found == XlsCheck::Damaged || found == XlsCheck::TextTooLong,
                  QStringLiteral("no verdict"));
    return 0;
}
