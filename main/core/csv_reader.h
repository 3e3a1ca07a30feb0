#pragma once
// RFC 4180 reader that keeps the difference between an unquoted empty field (NULL)
// and a quoted empty one (the empty text).

#include <string>
#include <vector>

namespace zy {

struct CsvField {
    std::string text;
    bool quoted = false;
    int column = 1;  // 1-based character column where the field starts
    bool isNull() const { return !quoted && text.empty(); }
};

struct CsvRecord {
    int line = 0;  // line where the record starts
    std::vector<CsvField> fields;
};

class CsvReader {
public:
    explicit CsvReader(std::string content);
    // False at the end or on an error (then error() is set with line:column).
    bool next(CsvRecord& record);
    const std::string& error() const { return error_; }

private:
    std::string s_;
    size_t i_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;
    std::string error_;
    int columnAt(size_t pos) const;
};

}  // namespace zy
