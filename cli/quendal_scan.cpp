// quendal-scan: the command-line companion. One scan, exactly as "Start games
// extraction" followed by OK in the dialog would run it, with the current
// directory as the start directory.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/console_services.h"
#include "engine/scan.h"
#include "engine/state.h"
#include "engine/text.h"
#include "platform/files.h"

namespace {

constexpr int EXIT_GAMES = 0;      // at least one game imported
constexpr int EXIT_NO_GAMES = 1;   // the scan ran and imported none
constexpr int EXIT_NO_START = 2;   // the scan could not start
constexpr int EXIT_USAGE = 64;     // a usage error

const char USAGE[] =
    "Usage: quendal-scan [--prefs FILE]\n"
    "\n"
    "Runs one scan of an in-box, as \"Start games extraction\" followed by OK\n"
    "in Quendal's preferences dialog would, with the current directory as the\n"
    "start directory.\n"
    "\n"
    "  --prefs FILE  read the preference record from FILE (default: Quendal.prf\n"
    "                in the current directory; when there is none, the built-in\n"
    "                defaults, with the PGN file MyGames.pgn in the current\n"
    "                directory)\n"
    "  --help        show this text\n"
    "\n"
    "LastScan.dat is kept in the current directory; the PGN file and its report\n"
    "list file are written where the preference record says. The preference\n"
    "file is never written.\n"
    "\n"
    "Output: the report list on standard output, one line each; every message\n"
    "on standard error as \"message: TEXT\" (line breaks inside as \" | \"); the\n"
    "four counter lines on standard error after the scan.\n"
    "\n"
    "Exit status: 0 at least one game imported, 1 none imported, 2 the scan\n"
    "could not start (in-box or PGN file not opened, no memory), 64 usage error.\n";

int UsageError(const char* text) {
    std::fprintf(stderr, "quendal-scan: %s\nTry 'quendal-scan --help'.\n", text);
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    const char* prefsFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return EXIT_GAMES;
        }
        if (arg == "--prefs") {
            if (i + 1 >= argc) return UsageError("--prefs needs a file name");
            prefsFile = argv[++i];
        } else if (arg.compare(0, 8, "--prefs=") == 0) {
            prefsFile = argv[i] + 8;
        } else {
            return UsageError(("unknown argument '" + arg + "'").c_str());
        }
    }

    QuendalState state;
    char cwd[256];
    CurrentDirectory(cwd, 254);
    StartupLoad(state, cwd);
    if (prefsFile != nullptr) {
        state.prefs = DefaultPreferences();
        if (!ReadPreferenceFile(state.prefs, prefsFile)) {
            std::fprintf(stderr, "message: Error: I can't open preference file \"%s\".\n", prefsFile);
            return EXIT_NO_START;
        }
        CopyText(state.preferencePath, sizeof state.preferencePath, prefsFile);
    }

    ConsoleServices console(isatty(STDERR_FILENO) != 0);
    const bool ran = ScanMailbox(state, console);
    console.PrintReport();
    console.PrintCounters(state.counters);
    if (!ran) return EXIT_NO_START;
    return state.counters.gamesFound > 0 ? EXIT_GAMES : EXIT_NO_GAMES;
}
