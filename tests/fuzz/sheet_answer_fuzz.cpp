// The child's answer to a workbook read: any bytes decode to a sheet, a message or
// "malformed" without harm; what the encoder writes decodes to the same sheet.

#include "fuzz_support.h"
#include "workbook/isolated_reader.h"

#include <cstring>

using namespace zy;

namespace {

bool SameCell(const WorkbookCell& a, const WorkbookCell& b)
{
    if (a.type != b.type || a.text != b.text) return false;
    // Bits, so that NaN and -0 travel too.
    return a.type != WorkbookCell::Type::Number || std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SheetAnswer any = DecodeSheetAnswer(bytes);
    if (any.kind == SheetAnswer::Kind::Sheet) {
        // A decoded sheet encodes to an answer that decodes to it again.
        const SheetAnswer again = DecodeSheetAnswer(EncodeSheetAnswer(any.sheet));
        zyfuzz::Check(again.kind == SheetAnswer::Kind::Sheet && again.sheet.columns == any.sheet.columns &&
                          again.sheet.rows.size() == any.sheet.rows.size(),
                      QStringLiteral("sheet does not travel again"));
    }

    // A sheet made from the bytes travels exactly.
    FuzzedDataProvider in(data, size);
    Worksheet sheet;
    sheet.name = zyfuzz::Units(in, 8);
    for (int c = in.ConsumeIntegralInRange<int>(0, 4); c > 0; --c) sheet.columns << zyfuzz::Units(in, 8);
    for (int r = in.ConsumeIntegralInRange<int>(0, 6); r > 0; --r) {
        std::vector<WorkbookCell> row(in.ConsumeIntegralInRange<size_t>(0, 4));
        for (WorkbookCell& cell : row) {
            switch (in.ConsumeIntegralInRange<int>(0, 2)) {
                case 0:
                    break;
                case 1: {
                    double v;
                    const auto b = in.ConsumeIntegral<quint64>();
                    std::memcpy(&v, &b, sizeof v);
                    cell = WorkbookCell::fromNumber(v);
                    break;
                }
                default: {
                    // Texts as the readers give them: no lone surrogate survives a UTF-8 trip.
                    QString t = zyfuzz::Units(in, 10);
                    for (QChar& ch : t)
                        if (ch.isSurrogate()) ch = QChar(QChar::ReplacementCharacter);
                    cell = WorkbookCell::fromText(t);
                }
            }
        }
        sheet.rows.push_back(row);
    }
    for (QString* t : {&sheet.name})
        for (QChar& ch : *t)
            if (ch.isSurrogate()) ch = QChar(QChar::ReplacementCharacter);
    for (QString& t : sheet.columns)
        for (QChar& ch : t)
            if (ch.isSurrogate()) ch = QChar(QChar::ReplacementCharacter);
    const SheetAnswer back = DecodeSheetAnswer(EncodeSheetAnswer(sheet));
    zyfuzz::Check(back.kind == SheetAnswer::Kind::Sheet, QStringLiteral("encoded sheet is malformed"));
    zyfuzz::Check(back.sheet.name == sheet.name && back.sheet.columns == sheet.columns &&
                      back.sheet.rows.size() == sheet.rows.size(),
                  QStringLiteral("sheet shape changed"));
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        zyfuzz::Check(back.sheet.rows[r].size() == sheet.rows[r].size(), QStringLiteral("row width changed"));
        for (size_t c = 0; c < sheet.rows[r].size(); ++c)
            zyfuzz::Check(SameCell(back.sheet.rows[r][c], sheet.rows[r][c]), QStringLiteral("cell changed"));
    }
    return 0;
}
