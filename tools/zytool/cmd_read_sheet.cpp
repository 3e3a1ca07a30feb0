// read-sheet FILE SHEET (not in the help): the child process that reads a user's workbook
// for the program, answering on standard output in the form of EncodeSheetAnswer.

#include "zytool.h"

#include "workbook/isolated_reader.h"

#include <cstdio>
#include <new>

namespace zytool {

int ReadSheet(Context&, QStringList args)
{
    if (args.size() != 2) return Usage(QStringLiteral("usage: read-sheet FILE SHEET"));
    try {
        QString error;
        const std::optional<zy::Worksheet> sheet = zy::ReadAnyWorksheet(args[0], args[1], &error);
        const QByteArray answer = sheet ? zy::EncodeSheetAnswer(*sheet) : zy::EncodeErrorAnswer(error);
        std::fwrite(answer.constData(), 1, static_cast<size_t>(answer.size()), stdout);
        std::fflush(stdout);
        return sheet ? zy::kReadSheetOk : zy::kReadSheetMessage;
    } catch (const std::bad_alloc&) {
        return zy::kReadSheetOutOfMemory;
    }
}

}  // namespace zytool
