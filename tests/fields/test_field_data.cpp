// Field data: CSV tables as spreadsheets save them, and the file names made from their texts.
#include "csv_table.h"
#include "safe_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One readable input with its expected header and data rows, labelled by what so failures name the
// case.
struct CsvCase {
    const char* what;
    std::string text;
    std::vector<std::string> header;
    Rows rows;
};

TEST(CsvTable, ReadsHeaderAndRows) {
    // Covered: LF, CRLF and CR line ends, a leading UTF-8 byte-order mark, quoted commas and
    // doubled quotes, line breaks inside quotes stored as \n, skipped blank lines next to a row of
    // empty cells, a literal quote inside an unquoted cell, and a header with no rows.
    const CsvCase cases[] = {
            {"plain, last row without an end",
             "name,role\nAda,Chair\nBo,Guest",
             {"name", "role"},
             {{"Ada", "Chair"}, {"Bo", "Guest"}}},
            {"CRLF and a byte-order mark",
             "\xEF\xBB\xBFname,role\r\nAda,Chair\r\n",
             {"name", "role"},
             {{"Ada", "Chair"}}},
            {"old Mac line ends", "name\rAda\rBo\r", {"name"}, {{"Ada"}, {"Bo"}}},
            {"a quoted comma and doubled quotes",
             "name,role\n\"Lovelace, Ada\",\"the \"\"first\"\"\"\n",
             {"name", "role"},
             {{"Lovelace, Ada", "the \"first\""}}},
            {"line breaks in a cell become \\n",
             "name\n\"two\r\nlines\"\n\"and\nmore\"\n",
             {"name"},
             {{"two\nlines"}, {"and\nmore"}}},
            {"empty cells stay, empty lines do not",
             "a,b,c\n\n,,\r\n\r\n\"\",x,\n",
             {"a", "b", "c"},
             {{"", "", ""}, {"", "x", ""}}},
            {"a quote inside an unquoted cell is a character",
             "size\n5\" screen\n",
             {"size"},
             {{"5\" screen"}}},
            {"UTF-8 names and texts",
             "Gast N\xC3\xA4me\n\xE5\x90\x8D\xE5\x89\x8D\n",
             {"Gast N\xC3\xA4me"},
             {{"\xE5\x90\x8D\xE5\x89\x8D"}}},
            {"a header alone", "name\n", {"name"}, {}},
    };
    for (const CsvCase& c : cases) {
        CsvTable table;
        std::string error;
        // ASSERT ends the test at the first input that fails to parse, printing the reader's error
        // message.
        ASSERT_TRUE(read_csv_table(c.text, table, error)) << c.what << ": " << error;
        EXPECT_EQ(table.header, c.header) << c.what;
        EXPECT_EQ(table.rows, c.rows) << c.what;
    }
}

TEST(CsvTable, RefusesWhatCannotBeRead) {
    // Messages are compared word for word; rows are numbered from 1 after the header, and a mark
    // followed only by blank lines counts as having no header.
    const std::pair<std::string, std::string> cases[] = {
            {"", "the data has no header row"},
            {"\xEF\xBB\xBF\r\n\n", "the data has no header row"},
            {"name\n\"Ada\n", "row 1: a quoted cell is not closed"},
            {"\"name\nAda\n", "the header: a quoted cell is not closed"},
            {"name\n\"Ada\"x\n", "row 1: text after a quoted cell's closing quote (a quote inside "
                                 "quotes is written twice)"},
            {"name,role\nAda,Chair\nBo\n", "row 2 has 1 cells where the header has 2"},
            {"name\nAda,Chair\n", "row 1 has 2 cells where the header has 1"},
            {"name\n\xFF\xFE\n", "the data is not UTF-8 text"},
    };
    for (const auto& [text, message] : cases) {
        CsvTable table;
        std::string error;
        // A fresh table and error string are used for each case, so a message left over from an
        // earlier case cannot make a check pass.
        EXPECT_FALSE(read_csv_table(text, table, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// No text becomes a name that leaves its folder, reads as an option or holds a character some
// file system refuses.
TEST(SafeFileName, KeepsANameInsideItsFolder) {
    // Separator and reserved characters, tabs, line breaks and DEL become "_"; leading and
    // trailing dots and spaces are trimmed, a leading "-" becomes "_", and a name left empty or
    // made only of dots becomes "_". A long name is cut on a character boundary: 98 x plus two
    // 2-byte é (102 bytes) keeps one é, and a cut that ends on " ." is trimmed again to the 99 x.
    const std::pair<std::string, std::string> cases[] = {
            {"Lower third", "Lower third"},
            {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
            {"../../x", "_.._x"},
            {"/etc/passwd", "_etc_passwd"},
            {"  ..hidden.. ", "hidden"},
            {"..", "_"},
            {".", "_"},
            {"", "_"},
            {"-rf", "_rf"},
            {" -x", "_x"},
            {"a-b", "a-b"},
            {"tab\there\x7F", "tab_here_"},
            {"line\nbreak", "line_break"},
            {std::string(98, 'x') + "\xC3\xA9\xC3\xA9",
             std::string(98, 'x') + "\xC3\xA9"},                  // cut on a character boundary
            {std::string(99, 'x') + " .y", std::string(99, 'x')}, // trimmed again after the cut
    };
    // Each failure prints its input text.
    for (const auto& [in, out] : cases) EXPECT_EQ(safe_file_name(in), out) << in;
}

} // namespace
