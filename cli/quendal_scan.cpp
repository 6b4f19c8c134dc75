// quendal-scan: the command-line companion. One scan, exactly as "Start games
// extraction" followed by OK in the dialog would run it, with the current
// directory as the start directory. Its flags mirror the dialog's fields and
// override the record read from the preference file; --save-prefs writes the
// resulting record for the Windows program instead of scanning.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/console_services.h"
#include "cli/message_folders.h"
#include "engine/scan.h"
#include "engine/state.h"
#include "engine/text.h"
#include "platform/files.h"
#include "resources/version.h"

namespace {

constexpr int EXIT_GAMES = 0;     // at least one game imported (or the record saved)
constexpr int EXIT_NO_GAMES = 1;  // the scan ran and imported none
constexpr int EXIT_NO_START = 2;  // the scan could not start, or the record was not saved
constexpr int EXIT_USAGE = 64;    // a usage error

constexpr size_t TEXT_LIMIT = PREF_TEXT_SIZE - 1;  // characters a text field holds

// What a flag does to the record. A setter checks its value and, when the
// value is good, stores it; otherwise it leaves the record alone and returns
// the reason, which the caller completes into a usage message.
using Setter = std::string (*)(Preferences& prefs, const char* value);

enum class ValueKind { NONE, TEXT, PATH, CHOICE, NUMBER };

struct Option {
    const char* name;                              // the long name, without "--"
    ValueKind kind;                                // what follows it
    const char* valueName;                         // shown in the help, e.g. "PATH"
    Setter set;                                    // applies it to the record
    const char* help;                              // one line of help
    std::string (*shownDefault)(const Preferences&);  // the built-in value, for the help
};

const char* MailKindName(uint8_t kind) {
    switch (kind) {
        case MAIL_EUDORA:
            return "eudora";
        case MAIL_MICROSOFT:
            return "microsoft";
        case MAIL_NETSCAPE:
            return "netscape";
        default:
            return "none";
    }
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// A whole decimal number with an optional sign and nothing else around it.
enum class NumberStatus { OK, NOT_A_NUMBER, OUT_OF_RANGE };

NumberStatus ParseInt32(const char* text, int32_t& out) {
    // ReadDecimal skips leading blanks; a value must begin at once.
    if (*text != '+' && *text != '-' && (*text < '0' || *text > '9')) return NumberStatus::NOT_A_NUMBER;
    const char* p = text;
    long long value = 0;
    if (!ReadDecimal(p, value) || *p != '\0') return NumberStatus::NOT_A_NUMBER;
    if (value > INT32_MAX || value < INT32_MIN) return NumberStatus::OUT_OF_RANGE;
    out = static_cast<int32_t>(value);
    return NumberStatus::OK;
}

const Option OPTIONS[] = {
    {"in-box", ValueKind::PATH, "PATH",
     [](Preferences& p, const char* v) { CopyField(p.inBoxPath, v); return std::string(); },
     "an mbox in-box file, a Maildir folder, or .eml files (one --in-box each)",
     [](const Preferences& d) { return Quoted(d.inBoxPath); }},
    {"pgn", ValueKind::PATH, "PATH",
     [](Preferences& p, const char* v) { CopyField(p.pgnPath, v); return std::string(); },
     "the PGN file the games are written to",
     [](const Preferences& d) { return Quoted(d.pgnPath) + " in the current directory"; }},
    {"subject", ValueKind::TEXT, "TEXT",
     [](Preferences& p, const char* v) { CopyField(p.subjectText, v); return std::string(); },
     "import mails whose Subject holds TEXT (case ignored; empty: all)",
     [](const Preferences& d) { return Quoted(d.subjectText); }},
    {"nickname", ValueKind::TEXT, "NAME",
     [](Preferences& p, const char* v) { CopyField(p.nickname, v); return std::string(); },
     "your nickname, for the statistics and the rating filter",
     [](const Preferences& d) { return Quoted(d.nickname); }},
    {"mail-kind", ValueKind::CHOICE, "KIND",
     [](Preferences& p, const char* v) {
         for (uint8_t kind : {MAIL_EUDORA, MAIL_MICROSOFT, MAIL_NETSCAPE}) {
             if (EqualsNoCase(v, MailKindName(kind))) {
                 p.mailKind = kind;
                 return std::string();
             }
         }
         return std::string("unknown mail kind '") + v + "' (eudora, microsoft or netscape)";
     },
     "eudora (also mutt, mbox), microsoft, or netscape (also Thunderbird)",
     [](const Preferences& d) { return std::string(MailKindName(d.mailKind)); }},
    {"create", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.openMode = OPEN_CREATE; return std::string(); },
     "make the PGN file anew (erase the old file)",
     [](const Preferences& d) { return std::string(d.openMode == OPEN_CREATE ? "yes" : "no"); }},
    {"append", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.openMode = OPEN_APPEND; return std::string(); },
     "add the games at the end of the PGN file",
     [](const Preferences& d) { return std::string(d.openMode == OPEN_APPEND ? "yes" : "no"); }},
    {"pgn-only", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.pgnOnly = 1; return std::string(); },
     "import only mails that carry a game in PGN form",
     [](const Preferences& d) { return std::string(d.pgnOnly ? "yes" : "no"); }},
    {"any-game", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.pgnOnly = 0; return std::string(); },
     "import plain-text game mails too",
     [](const Preferences& d) { return std::string(d.pgnOnly ? "no" : "yes"); }},
    {"strip-tags", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.stripRecentTags = 1; return std::string(); },
     "blank the tag pairs outside the long-established PGN tags",
     [](const Preferences& d) { return std::string(d.stripRecentTags ? "yes" : "no"); }},
    {"keep-tags", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.stripRecentTags = 0; return std::string(); },
     "write every tag pair as the mail has it",
     [](const Preferences& d) { return std::string(d.stripRecentTags ? "no" : "yes"); }},
    {"skip-aborted", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.skipAborted = 1; return std::string(); },
     "drop games whose result is aborted",
     [](const Preferences& d) { return std::string(d.skipAborted ? "yes" : "no"); }},
    {"keep-aborted", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.skipAborted = 0; return std::string(); },
     "import aborted games too",
     [](const Preferences& d) { return std::string(d.skipAborted ? "no" : "yes"); }},
    {"min-rating", ValueKind::NUMBER, "N",
     [](Preferences& p, const char* v) {
         int32_t rating = 0;
         switch (ParseInt32(v, rating)) {
             case NumberStatus::OK:
                 p.minOpponentRate = rating;
                 return std::string();
             case NumberStatus::NOT_A_NUMBER:
                 return std::string("'") + v + "' is not a whole number";
             default:
                 return std::string("'") + v + "' is out of range (-2147483648 to 2147483647)";
         }
     },
     "import games whose opponent is rated at least N (0: no filter)",
     [](const Preferences& d) { return std::to_string(d.minOpponentRate); }},
    {"date-filter", ValueKind::CHOICE, "WHEN",
     [](Preferences& p, const char* v) {
         if (EqualsNoCase(v, "off")) {
             p.dateFilter = 0;  // the record's date mode is left as it is
         } else if (EqualsNoCase(v, "today")) {
             p.dateFilter = 1;
             p.dateMode = DATE_TODAY;
         } else if (EqualsNoCase(v, "since-last-scan")) {
             p.dateFilter = 1;
             p.dateMode = DATE_SINCE_LAST_SCAN;
         } else {
             return std::string("unknown date filter '") + v + "' (off, today or since-last-scan)";
         }
         return std::string();
     },
     "off, today (mails received today) or since-last-scan (of this in-box)",
     [](const Preferences& d) {
         if (!d.dateFilter) return std::string("off");
         return std::string(d.dateMode == DATE_TODAY ? "today" : "since-last-scan");
     }},
    {"run-program", ValueKind::PATH, "PATH",
     [](Preferences& p, const char* v) {
         CopyField(p.programPath, v);
         p.runProgram = 1;
         return std::string();
     },
     "after a scan that found games, start PATH with the command line",
     [](const Preferences& d) {
         return std::string(d.runProgram ? "yes" : "no") + ", program " + Quoted(d.programPath);
     }},
    {"no-run-program", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.runProgram = 0; return std::string(); },
     "start no program after the scan (the program's path is kept)",
     [](const Preferences& d) { return std::string(d.runProgram ? "no" : "yes"); }},
    {"command-line", ValueKind::TEXT, "TEXT",
     [](Preferences& p, const char* v) { CopyField(p.commandLine, v); return std::string(); },
     "the program's arguments; each %s (up to three) stands for the PGN file",
     [](const Preferences& d) { return Quoted(d.commandLine); }},
    {"exit-after-run", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.exitAfterRun = 1; return std::string(); },
     "the Windows program ends after starting the program",
     [](const Preferences& d) { return std::string(d.exitAfterRun ? "yes" : "no"); }},
    {"no-exit-after-run", ValueKind::NONE, nullptr,
     [](Preferences& p, const char*) { p.exitAfterRun = 0; return std::string(); },
     "the Windows program stays open after starting the program",
     [](const Preferences& d) { return std::string(d.exitAfterRun ? "no" : "yes"); }},
};

const char USAGE_HEAD[] =
    "Usage: quendal-scan [--prefs FILE] [OPTION]... [--save-prefs FILE]\n"
    "\n"
    "Runs one scan of an in-box, as \"Start games extraction\" followed by OK\n"
    "in Quendal's preferences dialog would, with the current directory as the\n"
    "start directory.\n"
    "\n"
    "The preference record is read from --prefs FILE, else from Quendal.prf in\n"
    "the current directory, else the built-in defaults are taken (with the PGN\n"
    "file MyGames.pgn in the current directory). The options below then\n"
    "override its fields, in the order given; the last of two contrary options\n"
    "wins. Every option is also accepted as --option=VALUE, the only way to\n"
    "give a value that begins with \"--\". Texts hold at most 255 characters.\n"
    "\n"
    "  --prefs FILE\n"
    "      read the preference record from FILE\n";

const char USAGE_TAIL[] =
    "  --save-prefs FILE\n"
    "      write the resulting 1564-byte record to FILE with the extension .prf\n"
    "      (as \"Save preferences ...\" names it) for the Windows program, print\n"
    "      the file's path and end without scanning\n"
    "  --help\n"
    "      show this text\n"
    "  --version\n"
    "      show the version of Quendal\n"
    "\n"
    "Defaults shown are the built-in ones. LastScan.dat is kept in the current\n"
    "directory; the PGN file and its report list file are written where the\n"
    "record says. The preference file is written only by --save-prefs.\n"
    "\n"
    "Output: the report list on standard output, one line each; every message\n"
    "on standard error as \"message: TEXT\" (line breaks inside as \" | \"); the\n"
    "four counter lines on standard error after the scan.\n"
    "\n"
    "Exit status: 0 at least one game imported (or the record saved), 1 none\n"
    "imported, 2 the scan could not start (in-box or PGN file not opened, no\n"
    "memory, another scan writing the PGN file), a file of the scan could not be\n"
    "saved whole (a full disk, say), standard output could not be written, or\n"
    "the record could not be read or saved, 64 usage error.\n";

void PrintUsage() {
    const Preferences defaults = DefaultPreferences();
    std::fputs(USAGE_HEAD, stdout);
    for (const Option& option : OPTIONS) {
        std::string head = std::string("  --") + option.name;
        if (option.valueName != nullptr) head += std::string(" ") + option.valueName;
        std::string text = std::string("      ") + option.help;
        const std::string shown = "(default: " + option.shownDefault(defaults) + ")";
        if (text.size() + 1 + shown.size() <= 79) {
            text += " " + shown;
        } else {
            text += "\n      " + shown;
        }
        std::printf("%s\n%s\n", head.c_str(), text.c_str());
    }
    std::fputs(USAGE_TAIL, stdout);
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "quendal-scan: %s\nTry 'quendal-scan --help'.\n", text.c_str());
    return EXIT_USAGE;
}

const Option* FindOption(const std::string& name) {
    for (const Option& option : OPTIONS) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

struct Override {
    const Option* option;
    std::string value;
};

// What the command line asks for.
struct Request {
    bool help = false;
    bool version = false;
    const char* prefsFile = nullptr;   // --prefs, or null
    bool save = false;                 // --save-prefs given
    char savePath[PREF_TEXT_SIZE] = {};  // its file, with the extension .prf
    std::vector<Override> overrides;   // in the order given
};

// Checks the length and emptiness rules every text value shares.
std::string CheckText(const char* flag, ValueKind kind, const char* value) {
    if (std::strlen(value) > TEXT_LIMIT) {
        return std::string("the value of --") + flag + " is longer than 255 characters";
    }
    if (kind == ValueKind::PATH && value[0] == '\0') {
        return std::string("--") + flag + " needs a file name";
    }
    return std::string();
}

// Reads every argument; an error gives its usage message (empty when none).
std::string ParseArguments(int argc, char** argv, Request& request) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            request.help = true;
            return std::string();
        }
        if (arg == "--version") {
            request.version = true;
            return std::string();
        }
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            return "unexpected argument '" + arg + "'";
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos
                                                                           : equals - 2);
        const bool isPrefs = name == "prefs";
        const bool isSave = name == "save-prefs";
        const Option* option = FindOption(name);
        if (!isPrefs && !isSave && option == nullptr) return "unknown option '--" + name + "'";

        const ValueKind kind = isPrefs || isSave ? ValueKind::PATH : option->kind;
        const char* value = nullptr;
        if (kind == ValueKind::NONE) {
            if (equals != std::string::npos) return "option '--" + name + "' takes no value";
        } else if (equals != std::string::npos) {
            value = argv[i] + equals + 1;
        } else {
            // A following word that begins with "--" is taken for the next
            // option, not for this one's value: "--pgn --append" is a
            // forgotten file name, not a PGN file called "--append".
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
                return "--" + name + " needs a value";
            }
            value = argv[++i];
        }
        if (value != nullptr) {
            const std::string problem = CheckText(name.c_str(), kind, value);
            if (!problem.empty()) return problem;
        }

        if (isPrefs) {
            request.prefsFile = value;
        } else if (isSave) {
            CopyField(request.savePath, value);
            ReplaceExtension(request.savePath, ".prf");
            const size_t length = std::strlen(request.savePath);
            if (length < 4 || std::strcmp(request.savePath + length - 4, ".prf") != 0) {
                return "the file name of --save-prefs is too long to take the extension .prf";
            }
            request.save = true;
        } else {
            // The setter checks its value on a scratch record now, so that a
            // bad value stops the run before anything is read or written.
            Preferences scratch = DefaultPreferences();
            const std::string problem = option->set(scratch, value != nullptr ? value : "");
            if (!problem.empty()) return "--" + name + ": " + problem;
            request.overrides.push_back({option, value != nullptr ? value : ""});
        }
    }
    return std::string();
}

// --save-prefs: writes the record; a failure has its message.
int SavePreferences(QuendalState& state, const char* path) {
    if (SameFile(path, TerminatedTexts(state.prefs).inBoxPath)) {
        return UsageError(std::string("--save-prefs would overwrite the in-box file \"") + path +
                          "\"");
    }
    ConsoleServices console(false);
    if (!SavePreferenceFile(state, path, console)) return EXIT_NO_START;
    std::printf("%s\n", path);
    return EXIT_GAMES;
}

// Standard input, output and error must be open before any file is: a file
// opened in place of a closed one would receive the report lines or the
// messages. A closed one is taken by /dev/null opened for reading only, so
// that writes to it still fail, as they would to the closed descriptor.
void HoldStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// The end of every run that printed on standard output (the report list,
// the help, the saved record's path): what could not be written there, to a
// closed or full output, is an error of its own.
int OutputChecked(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    PrintMessage("Error: I can't write on standard output.");
    return EXIT_NO_START;
}

}  // namespace

int main(int argc, char** argv) {
    HoldStandardDescriptors();
    Request request;
    const std::string problem = ParseArguments(argc, argv, request);
    if (!problem.empty()) return UsageError(problem);
    if (request.help) {
        PrintUsage();
        return OutputChecked(EXIT_GAMES);
    }
    if (request.version) {
        std::printf("quendal-scan %s\n", QUENDAL_VERSION_TEXT);
        return EXIT_GAMES;
    }

    // The start directory must fit its 254-character text: a cut one would
    // name another folder, and the files would be read and written there.
    char cwd[START_PATH_SIZE];
    if (!CurrentDirectory(cwd, 254)) {
        PrintMessage("Error: the current directory cannot be used as the start directory (its path is "
                     "longer than 253 characters).");
        return EXIT_NO_START;
    }
    QuendalState state;
    StartupLoad(state, cwd);
    if (request.prefsFile != nullptr) {
        state.prefs = DefaultPreferences();
        if (!ReadPreferenceFile(state.prefs, request.prefsFile)) {
            PrintMessage(("Error: I can't read preference file \"" + std::string(request.prefsFile) + "\".").c_str());
            return EXIT_NO_START;
        }
        CopyText(state.preferencePath, sizeof state.preferencePath, request.prefsFile);
    }
    for (const Override& o : request.overrides) o.option->set(state.prefs, o.value.c_str());
    // A Maildir folder or .eml files are read as one in-box.
    std::vector<std::string> inBoxes;
    for (const Override& o : request.overrides) {
        if (std::strcmp(o.option->name, "in-box") == 0) inBoxes.push_back(o.value);
    }
    const std::string inBoxProblem = ReadMessageFilesAsInBox(state, inBoxes);
    if (!inBoxProblem.empty()) return UsageError(inBoxProblem);

    if (request.save) return OutputChecked(SavePreferences(state, request.savePath));

    ConsoleServices console(isatty(STDERR_FILENO) != 0);
    const bool ran = ScanMailbox(state, console);
    console.PrintReport();
    console.PrintCounters(state.counters);
    if (!ran || state.fileNotSaved) return OutputChecked(EXIT_NO_START);
    return OutputChecked(state.counters.gamesFound > 0 ? EXIT_GAMES : EXIT_NO_GAMES);
}
