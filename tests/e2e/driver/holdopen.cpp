// holdopen: another program that holds a file open without sharing, for the
// end-to-end tests under Wine. While it holds the file, every other open of
// it (Quendal's read of its in-box included) fails with a sharing violation.
//
// It speaks the driver's line protocol: one command per line on standard
// input, one answer per line on standard output, "OK ..." or "ERR reason".
//   hold "path"   open the file: GENERIC_READ, no sharing, OPEN_EXISTING
//   release       close the file
//   quit          close the file and end
// It also ends, closing the file, when its standard input ends, so a test
// that stops talking to it never leaves it holding a file.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HANDLE held = INVALID_HANDLE_VALUE;

void Reply(const std::string& text) {
    fputs(text.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void Release() {
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
}

// The path of a hold command: the text between the first two double quotes,
// with \\ and \" taken as one character (the driver's quoting; the paths of
// the tests hold no other escapes).
bool QuotedWord(const std::string& line, std::string& word) {
    size_t i = line.find('"');
    if (i == std::string::npos) return false;
    word.clear();
    for (++i; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') return true;
        if (c == '\\' && i + 1 < line.size()) c = line[++i];
        word += c;
    }
    return false;
}

std::string Run(const std::string& line) {
    if (line.compare(0, 5, "hold ") == 0) {
        std::string path;
        if (!QuotedWord(line, path)) return "ERR hold needs a quoted path";
        Release();
        held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE)
            return "ERR cannot open the file, error " + std::to_string(GetLastError());
        return "OK";
    }
    if (line == "release" || line == "quit") {
        Release();
        return "OK";
    }
    return "ERR unknown command";
}

}  // namespace

int main() {
    std::string line;
    int c;
    for (;;) {
        line.clear();
        while ((c = fgetc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() && c == EOF) break;
        if (line.empty()) continue;
        Reply(Run(line));
        if (line == "quit") break;
    }
    Release();
    return 0;
}
