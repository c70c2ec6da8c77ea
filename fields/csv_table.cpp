// csv_table.cpp — comma-separated field data (see csv_table.h).
#include "csv_table.h"

#include "utf.h"

namespace {

// Reads cells and rows from text; one instance per call.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next row's cells; false at the end of the text or on error (error_ set).
    bool next_row(std::vector<std::string>& cells) {
        cells.clear();
        skip_empty_lines();
        if (pos_ >= text_.size()) return false;
        ++rows_started_;
        for (;;) {
            std::string cell;
            if (!read_cell(cell)) return false;
            cells.push_back(std::move(cell));
            if (pos_ >= text_.size()) return true;
            const char c = text_[pos_++];
            if (c == ',') continue;
            if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
            return true; // a line end
        }
    }

    const std::string& error() const { return error_; }
    // The number of the row last read: 0 for the header, then the entries from 1.
    size_t row() const { return rows_started_ - 1; }

private:
    static bool is_line_end(char c) { return c == '\n' || c == '\r'; }

    void skip_empty_lines() {
        while (pos_ < text_.size() && is_line_end(text_[pos_])) ++pos_;
    }

    std::string where() const { return row() == 0 ? "the header" : "row " + std::to_string(row()); }

    // One cell, up to (not past) the ',' or line end after it.
    bool read_cell(std::string& cell) {
        if (pos_ < text_.size() && text_[pos_] == '"') return read_quoted(cell);
        while (pos_ < text_.size() && text_[pos_] != ',' && !is_line_end(text_[pos_]))
            cell += text_[pos_++];
        return true;
    }

    bool read_quoted(std::string& cell) {
        for (++pos_; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    cell += '"';
                    ++pos_;
                    continue;
                }
                ++pos_;
                if (pos_ < text_.size() && text_[pos_] != ',' && !is_line_end(text_[pos_])) {
                    error_ = where() + ": text after a quoted cell's closing quote (a quote "
                                       "inside quotes is written twice)";
                    return false;
                }
                return true;
            }
            if (c == '\r') { // a line break in a cell is "\n", whatever the file's line ends
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
                cell += '\n';
                continue;
            }
            cell += c;
        }
        error_ = where() + ": a quoted cell is not closed";
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
    size_t rows_started_ = 0;
    std::string error_;
};

} // namespace

bool read_csv_table(std::string_view text, CsvTable& table, std::string& error) {
    table = CsvTable{};
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!hv::is_valid_utf8(text)) {
        error = "the data is not UTF-8 text";
        return false;
    }
    CsvReader reader(text);
    if (!reader.next_row(table.header)) {
        error = reader.error().empty() ? "the data has no header row" : reader.error();
        return false;
    }
    std::vector<std::string> cells;
    while (reader.next_row(cells)) {
        if (cells.size() != table.header.size()) {
            error = "row " + std::to_string(reader.row()) + " has " + std::to_string(cells.size()) +
                    " cells where the header has " + std::to_string(table.header.size());
            return false;
        }
        table.rows.push_back(cells);
    }
    error = reader.error();
    return error.empty();
}
