// The companion's report list (cli/console_services.h): the lines printed
// on standard output are the lines appended and inserted, in list order,
// whether they come from memory, from the file in long runs or line by line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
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

// What out holds, read from its start; out is closed.
std::string ReadBack(std::FILE* out) {
    std::fflush(out);
    std::rewind(out);
    std::string bytes;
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

// The kinds of output the lines may go to: the file's runs are sent
// straight to some (a new file, a pipe) and written the usual way to the
// others (a file opened for appending refuses the sending).
enum class Output { NEW_FILE, APPENDED_FILE, BUFFERED_BEFORE, PIPE };

// What Print wrote to an output of that kind, after what the output held
// before.
std::string PrintedTo(ReportLines& lines, Output kind) {
    if (kind == Output::PIPE) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        std::string bytes;
        std::thread reader([&] {
            char block[4096];
            for (ssize_t n; (n = read(ends[0], block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
        });
        std::FILE* out = fdopen(ends[1], "w");
        EXPECT_NE(out, nullptr);
        if (out != nullptr) {
            lines.Print(out);
            std::fclose(out);
        }
        reader.join();
        close(ends[0]);
        return bytes;
    }
    char path[] = "/tmp/quendal-print-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return "";
    close(fd);
    std::FILE* out = nullptr;
    if (kind == Output::APPENDED_FILE) {
        std::FILE* before = std::fopen(path, "w");
        std::fputs("held before\n", before);
        std::fclose(before);
        out = std::fopen(path, "a");
    } else {
        out = std::fopen(path, "w");
        // Bytes that wait in the stream's buffer when the printing starts.
        if (kind == Output::BUFFERED_BEFORE) std::fputs("held before\n", out);
    }
    lines.Print(out);
    std::fclose(out);
    std::FILE* in = std::fopen(path, "rb");
    std::string bytes;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, n);
    std::fclose(in);
    unlink(path);
    return bytes;
}

// Appends count numbered game lines to lines and to model, of lengths that
// vary over spread bytes.
void AppendGameLines(ReportLines& lines, std::vector<std::string>& model, int count, int spread) {
    for (int i = 0; i < count; ++i) {
        std::string line = "game " + std::to_string(i) + " ";
        line.resize(line.size() + static_cast<size_t>(i % spread), static_cast<char>('a' + i % 26));
        lines.Append(line.c_str());
        model.push_back(line);
    }
}

// Inserts line at list position at, in lines and in model.
void InsertLine(ReportLines& lines, std::vector<std::string>& model, size_t at, const std::string& line) {
    lines.Insert(at, line.c_str());
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), line);
}

TEST(ReportLines, PrintGivesTheSameToEveryKindOfOutput) {
    ReportLines lines;
    std::vector<std::string> model;
    AppendGameLines(lines, model, 20000, 90);
    InsertLine(lines, model, 0, "head");
    InsertLine(lines, model, 10000, "in the middle");
    lines.Append("last");
    model.push_back("last");
    const struct {
        const char* name;
        Output kind;
        std::string before;
    } outputs[] = {
        {"a new file", Output::NEW_FILE, ""},
        {"a file opened for appending", Output::APPENDED_FILE, "held before\n"},
        {"a file with bytes waiting in its buffer", Output::BUFFERED_BEFORE, "held before\n"},
        {"a pipe", Output::PIPE, ""},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::string printed = PrintedTo(lines, output.kind);
        EXPECT_EQ(printed.size(), output.before.size() + Expected(model).size());
        EXPECT_TRUE(printed == output.before + Expected(model));
    }
}

// The companion prints the list while the scan writes its report list file,
// which fetches lines of it meanwhile: both get every line as it is, and a
// line added afterwards waits for the print and is in the next one.
TEST(ReportLines, PrintAheadGoesOnWhileLinesAreFetched) {
    ReportLines lines;
    std::vector<std::string> model;
    AppendGameLines(lines, model, 30000, 70);
    InsertLine(lines, model, 0, "head");
    InsertLine(lines, model, 1, "rule");

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    lines.PrintAhead(out);
    size_t wrong = 0;
    char text[100];
    for (size_t i = 0; i < model.size(); ++i) {
        lines.Fetch(i, text, sizeof text);
        if (model[i].compare(0, sizeof text - 1, text) != 0) ++wrong;
        std::string whole;
        lines.Fetch(model.size() - 1 - i, whole);
        if (whole != model[model.size() - 1 - i]) ++wrong;
    }
    lines.WaitForPrint();
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(ReadBack(out) == Expected(model));

    // A print ahead that nobody waits for: the line added holds back until
    // it is over, so that it prints the list as it was.
    std::FILE* second = std::tmpfile();
    ASSERT_NE(second, nullptr);
    lines.PrintAhead(second);
    lines.Append("after the print");
    EXPECT_TRUE(ReadBack(second) == Expected(model));
    model.push_back("after the print");
    EXPECT_TRUE(Printed(lines) == Expected(model));

    // A print ahead ends the thread that writes full blocks; many blocks
    // appended after it are written all the same, and read back in order.
    std::FILE* third = std::tmpfile();
    ASSERT_NE(third, nullptr);
    lines.PrintAhead(third);
    lines.WaitForPrint();
    EXPECT_TRUE(ReadBack(third) == Expected(model));
    AppendGameLines(lines, model, 20000, 70);
    EXPECT_TRUE(Printed(lines) == Expected(model));
}

}  // namespace
