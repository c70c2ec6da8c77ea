// csv_table.h — comma-separated field data (RFC 4180) as spreadsheets save it: a header row, then
// one row per entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows; // each as many cells as the header
};

// Reads text as CSV into table: cells separated by ',', rows ended by CRLF, LF or CR (the last
// row may have no end). A cell in double quotes may hold commas, line breaks (each kept as "\n")
// and doubled quotes (one quote each); outside quotes a quote is an ordinary character. A UTF-8
// byte-order mark at the start is skipped; empty lines are skipped. The first row is the header.
//
// Fails (false, error set; table left partly filled) for a quoted cell that is not closed, text
// after a cell's closing quote, text that is not UTF-8, no header, and a row whose cell count
// differs from the header's; rows are counted from 1 after the header, as the entries they give.
bool read_csv_table(std::string_view text, CsvTable& table, std::string& error);
