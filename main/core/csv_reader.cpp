#include "core/csv_reader.h"

namespace zy {

CsvReader::CsvReader(std::string content) : s_(std::move(content))
{
    if (s_.size() >= 3 && s_.compare(0, 3, "\xEF\xBB\xBF") == 0) i_ = lineStart_ = 3;
}

int CsvReader::columnAt(size_t pos) const
{
    // Count characters, not bytes, so the column matches what an editor shows.
    int col = 1;
    for (size_t k = lineStart_; k < pos && k < s_.size(); ++k)
        if ((static_cast<unsigned char>(s_[k]) & 0xC0) != 0x80) ++col;
    return col;
}

bool CsvReader::next(CsvRecord& record)
{
    record.fields.clear();
    if (!error_.empty() || i_ >= s_.size()) return false;
    record.line = line_;
    for (;;) {
        CsvField field;
        field.column = columnAt(i_);
        const int fieldLine = line_;  // a quoted field may span lines; its quote is here
        if (i_ < s_.size() && s_[i_] == '"') {
            field.quoted = true;
            ++i_;
            for (;;) {
                if (i_ >= s_.size()) {
                    error_ = std::to_string(fieldLine) + ":" + std::to_string(field.column) +
                             ": quoted field not closed";
                    return false;
                }
                char c = s_[i_];
                if (c == '"') {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
                        field.text += '"';
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                if (c == '\n') {
                    ++line_;
                    lineStart_ = i_ + 1;
                }
                field.text += c;
                ++i_;
            }
            if (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '\n' && s_[i_] != '\r') {
                error_ = std::to_string(line_) + ":" + std::to_string(columnAt(i_)) +
                         ": unexpected character after a closing quote";
                return false;
            }
        } else {
            while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '\n' && s_[i_] != '\r') {
                if (s_[i_] == '"') {
                    error_ = std::to_string(line_) + ":" + std::to_string(columnAt(i_)) +
                             ": quote inside an unquoted field";
                    return false;
                }
                field.text += s_[i_++];
            }
        }
        record.fields.push_back(std::move(field));
        if (i_ >= s_.size()) return true;
        if (s_[i_] == ',') {
            ++i_;
            continue;
        }
        // End of record: CR LF, LF or a lone CR.
        if (s_[i_] == '\r') ++i_;
        if (i_ < s_.size() && s_[i_] == '\n') ++i_;
        ++line_;
        lineStart_ = i_;
        return true;
    }
}

}  // namespace zy
