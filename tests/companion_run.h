// Runs the real quendal-scan binary, for the tests that drive the companion
// as a user would.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scan_harness.h"

#ifndef QUENDAL_SCAN_PATH
#error "the test needs the path of quendal-scan in QUENDAL_SCAN_PATH"
#endif

struct CompanionOutcome {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs quendal-scan with args in dir (its start directory), standard output
// and standard error each into a file of their own; no shell is involved.
inline CompanionOutcome RunCompanion(const std::string& dir, const std::vector<std::string>& args) {
    TempDir capture;
    const std::string outPath = capture.File("out");
    const std::string errPath = capture.File("err");
    std::vector<std::string> words = {QUENDAL_SCAN_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    CompanionOutcome o;
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return o;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.status = WEXITSTATUS(status);
    o.out = ReadFileBytes(outPath);
    o.err = ReadFileBytes(errPath);
    return o;
}
