// The CSV reader: never crashes; an error names a line and column inside the text; what it
// reads, written back in RFC 4180, reads again the same.

#include "core/csv_reader.h"
#include "fuzz_support.h"

#include <algorithm>
#include <regex>
#include <string>

using namespace zy;

namespace {

std::vector<CsvRecord> ReadAll(const std::string& text, std::string* error)
{
    CsvReader reader(text);
    std::vector<CsvRecord> records;
    CsvRecord r;
    while (reader.next(r)) records.push_back(r);
    *error = reader.error();
    return records;
}

std::string Written(const std::vector<CsvRecord>& records)
{
    std::string out;
    for (const CsvRecord& r : records) {
        for (size_t i = 0; i < r.fields.size(); ++i) {
            if (i > 0) out += ',';
            const CsvField& f = r.fields[i];
            if (f.quoted) {
                out += '"';
                for (char c : f.text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
                out += '"';
            } else {
                out += f.text;
            }
        }
        out += '\n';
    }
    // A first field that begins like a byte order mark keeps it behind one that is skipped.
    if (out.rfind("\xEF\xBB\xBF", 0) == 0) out = "\xEF\xBB\xBF" + out;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::vector<CsvRecord> records = ReadAll(text, &error);

    // Lines as an editor counts them: CR LF, LF and a lone CR each end one.
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
    if (!error.empty()) {
        std::smatch m;
        zyfuzz::Check(std::regex_match(error, m, std::regex("(\\d+):(\\d+): .+")),
                      QStringLiteral("error form: ") + QString::fromStdString(error));
        const int line = std::stoi(m[1]), column = std::stoi(m[2]);
        zyfuzz::Check(line >= 1 && line <= lines && column >= 1,
                      QStringLiteral("error place outside the text: ") + QString::fromStdString(error));
        return 0;
    }
    for (size_t i = 1; i < records.size(); ++i)
        zyfuzz::Check(records[i].line > records[i - 1].line, QStringLiteral("record lines out of order"));

    std::string again;
    const std::vector<CsvRecord> reread = ReadAll(Written(records), &again);
    zyfuzz::Check(again.empty(),
                  QStringLiteral("written records do not read: ") + QString::fromStdString(again));
    zyfuzz::Check(reread.size() == records.size(), QStringLiteral("record count changed"));
    for (size_t r = 0; r < records.size(); ++r) {
        zyfuzz::Check(reread[r].fields.size() == records[r].fields.size(),
                      QStringLiteral("field count changed"));
        for (size_t f = 0; f < records[r].fields.size(); ++f)
            zyfuzz::Check(reread[r].fields[f].text == records[r].fields[f].text &&
                              reread[r].fields[f].quoted == records[r].fields[f].quoted,
                          QStringLiteral("field changed"));
    }
    return 0;
}
