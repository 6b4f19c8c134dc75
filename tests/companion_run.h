// Runs the real quendal-scan binary in a start directory of the test's
// choosing and keeps its exit status, standard output and standard error.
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

// Where the companion's standard output goes.
enum class StandardOutput {
    CAPTURED,  // a file of its own, read back into CompanionOutcome::out
    FULL,      // /dev/full: every write fails with "no space left"
    CLOSED,    // no descriptor at all
};

// Runs quendal-scan with args in dir (its start directory), standard error
// into a file of its own and standard output as asked.
inline CompanionOutcome RunCompanion(const std::string& dir, const std::vector<std::string>& args,
                            StandardOutput output = StandardOutput::CAPTURED) {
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
        const int out = output == StandardOutput::FULL
                            ? open("/dev/full", O_WRONLY)
                            : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (output == StandardOutput::CLOSED) close(STDOUT_FILENO);
        if (out > STDERR_FILENO) close(out);
        if (err > STDERR_FILENO) close(err);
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
