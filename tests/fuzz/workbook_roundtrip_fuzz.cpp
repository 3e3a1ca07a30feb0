// Our .xls writer against the reader: a workbook the writer writes reads back with every
// cell as written (a lone surrogate as U+FFFD, U+0000 left out, an emptied text as an empty
// cell); what it cannot store it refuses with a message, writing nothing.

#include "fuzz_support.h"
#include "workbook/workbook_reader.h"
#include "workbook/xls_writer.h"

#include <cmath>
#include <cstring>

using namespace zy;

namespace {

QString Stored(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() == 0) continue;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += text[i];
            out += text[++i];
        } else {
            out += text[i].isSurrogate() ? QChar(QChar::ReplacementCharacter) : text[i];
        }
    }
    return out;
}

WorkbookCell Expected(const WorkbookCell& cell)
{
    if (cell.type != WorkbookCell::Type::Text) return cell;
    const QString s = Stored(cell.text);
    return s.isEmpty() ? WorkbookCell() : WorkbookCell::fromText(s);
}

WorkbookCell AnyCell(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return {};
        case 1: {
            double v;
            const auto bits = in.ConsumeIntegral<quint64>();
            std::memcpy(&v, &bits, sizeof v);
            return WorkbookCell::fromNumber(v);
        }
        case 2:
            return WorkbookCell::fromNumber(in.ConsumeFloatingPointInRange<double>(-1e6, 1e6));
        default:
            // Now and then a text long enough to cross record boundaries.
            return WorkbookCell::fromText(
                zyfuzz::Units(in, in.ConsumeIntegralInRange<int>(0, 15) == 0 ? 9000 : 30));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<Worksheet> sheets(in.ConsumeIntegralInRange<int>(1, 2));
    bool refusable = false;  // a cell the writer may refuse
    for (size_t i = 0; i < sheets.size(); ++i) {
        Worksheet& sheet = sheets[i];
        sheet.name = QStringLiteral("s%1").arg(i + 1);
        for (int c = in.ConsumeIntegralInRange<int>(0, 5); c > 0; --c) sheet.columns << zyfuzz::Units(in, 12);
        for (int r = in.ConsumeIntegralInRange<int>(0, 20); r > 0; --r) {
            std::vector<WorkbookCell> row(in.ConsumeIntegralInRange<size_t>(0, 6));
            for (WorkbookCell& cell : row) {
                cell = AnyCell(in);
                refusable = refusable ||
                            (cell.isEmpty()                            ? false
                             : cell.type == WorkbookCell::Type::Number ? !std::isfinite(cell.number)
                                                                       : Stored(cell.text).size() > 8220);
            }
            sheet.rows.push_back(row);
        }
    }

    const QString path = zyfuzz::Folder().filePath(QStringLiteral("roundtrip.xls"));
    QFile::remove(path);
    QString error;
    if (!WriteWorkbook(path, sheets, &error)) {
        zyfuzz::Check(refusable && !error.isEmpty(), QStringLiteral("refused: ") + error);
        zyfuzz::Check(!QFile::exists(path), QStringLiteral("a refused workbook was written"));
        return 0;
    }
    for (const Worksheet& sheet : sheets) {
        const std::optional<Worksheet> read = ReadWorksheet(path, sheet.name, &error);
        zyfuzz::Check(bool(read), QStringLiteral("written workbook unreadable: ") + error);
        // What the sheet holds: as wide as its last stored cell, down to its last row with one
        // (empty cells and empty texts are not stored).
        size_t width = 0, height = 0;
        for (size_t c = 0; c < size_t(sheet.columns.size()); ++c)
            if (!Stored(sheet.columns[qsizetype(c)]).isEmpty()) width = c + 1;
        for (size_t r = 0; r < sheet.rows.size(); ++r)
            for (size_t c = 0; c < sheet.rows[r].size(); ++c)
                if (!Expected(sheet.rows[r][c]).isEmpty()) {
                    width = std::max(width, c + 1);
                    height = r + 1;
                }
        if (width == 0) {
            zyfuzz::Check(read->rows.empty() && read->columns.isEmpty(),
                          QStringLiteral("empty sheet has cells"));
            continue;
        }
        zyfuzz::Check(read->columns.size() == qsizetype(width) && read->rows.size() == height,
                      QStringLiteral("shape %1x%2 read as %3x%4")
                          .arg(height)
                          .arg(width)
                          .arg(read->rows.size())
                          .arg(read->columns.size()));
        for (size_t c = 0; c < width; ++c) {
            const QString name =
                c < size_t(sheet.columns.size()) ? Stored(sheet.columns[qsizetype(c)]) : QString();
            zyfuzz::Check(read->columns[qsizetype(c)] == name, QStringLiteral("column %1 name").arg(c));
        }
        for (size_t r = 0; r < height; ++r)
            for (size_t c = 0; c < width; ++c) {
                const WorkbookCell want =
                    c < sheet.rows[r].size() ? Expected(sheet.rows[r][c]) : WorkbookCell();
                const WorkbookCell& got = read->rows[r][c];
                const bool same = want.type == got.type &&
                                  (want.type != WorkbookCell::Type::Number || want.number == got.number) &&
                                  want.text == got.text;
                zyfuzz::Check(same,
                              QStringLiteral("%1 row %2 column %3 differs").arg(sheet.name).arg(r).arg(c));
            }
    }
    return 0;
}
