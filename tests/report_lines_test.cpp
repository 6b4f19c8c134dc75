// The companion's report list (cli/console_services.h): the lines printed
// on standard output are the lines appended and inserted, in list order,
// whether they come from memory, from the file in long runs or line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/console_services.h"

namespace {

// What Print wrote to a temporary file.
std::string Printed(ReportLines& lines) {
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return "";
    lines.Print(out);
    std::string bytes;
    std::rewind(out);
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;) bytes.append(block, n);
    std::fclose(out);
    return bytes;
}

std::string Expected(const std::vector<std::string>& model) {
    std::string bytes;
    for (const std::string& line : model) bytes += line + "\n";
    return bytes;
}

TEST(ReportLines, PrintGivesEveryLineInListOrder) {
    struct Case {
        const char* name;
        int count;           // lines appended
        size_t length;       // their length (each one's number makes it differ)
        std::vector<size_t> inserts;  // list positions where a line is inserted afterwards
    };
    const Case cases[] = {
        {"none", 0, 0, {}},
        {"only inserted", 0, 0, {0, 0, 1}},
        {"empty lines", 50, 0, {0}},
        {"one block", 100, 60, {0, 1}},
        {"many blocks with a head", 5000, 60, {0, 1}},
        {"inserted in the middle", 5000, 97, {0, 2500, 4000}},
        {"lines longer than a block", 4, 70000, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLines lines;
        std::vector<std::string> model;
        for (int i = 0; i < c.count; ++i) {
            std::string line = std::to_string(i) + ":";
            line.resize(line.size() + c.length, static_cast<char>('a' + i % 26));
            lines.Append(line.c_str());
            model.push_back(line);
        }
        for (size_t at : c.inserts) {
            const std::string line = "inserted at " + std::to_string(at);
            lines.Insert(at, line.c_str());
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
        lines.Append("appended after the inserts");
        model.push_back("appended after the inserts");
        EXPECT_EQ(Printed(lines), Expected(model));
        // Printing fetches nothing away: a second print and the lines fetched
        // one by one give the same.
        EXPECT_EQ(Printed(lines), Expected(model));
        std::string fetched;
        for (size_t i = 0; i < lines.Count(); ++i) {
            std::string line;
            lines.Fetch(i, line);
            fetched += line + "\n";
        }
        EXPECT_EQ(fetched, Expected(model));
    }
}

}  // namespace
