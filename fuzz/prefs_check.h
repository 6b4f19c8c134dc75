// A preference file of arbitrary bytes, read at start-up, and everything that
// then works from the record: a scan of a small fixed in-box, the last-scan
// registry, the report list file, the program start and the record's own
// file. What must hold: the file's bytes replace the record's first bytes and
// nothing else; no text without a NUL, no kind out of range and no '%' in a
// text makes anything read or write outside its field; the in-box is never
// written; the messages and the command are the ones the record asks for.
//
// The record's two paths are the one thing not taken as they stand: they are
// kept inside the work directory (each '/' becomes '_'), so that a run never
// writes outside it. Their length, their dots and a missing NUL are kept.
#pragma once

#include <string>
#include <vector>

#include "engine/scan.h"
#include "engine/state.h"
#include "engine/text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scan_check.h"
#include "settings/last_scan.h"
#include "settings/preferences.h"
#include "tests/recording_shell.h"

namespace hostile {

// Two PGN game mails (one with tags to blank, one unfinished with an abort
// comment), a plain-text game mail and an ordinary mail, CR LF throughout.
inline std::string FixedInBox() {
    const std::string envelope = "From mailer@freechess.org Mon Jan 05 09:05:00 1998\r\n"
                                 "Return-path: <mailer@freechess.org>\r\n"
                                 "Received: from freechess.org by mail.example.org\r\n";
    return envelope + "Subject: FICS game report anna vs bruno\r\n\r\n"
                      "[Event \"FICS rated blitz game\"]\r\n[Site \"FICS\"]\r\n[Date \"1998.01.05\"]\r\n"
                      "[White \"anna\"]\r\n[Black \"bruno\"]\r\n[WhiteElo \"1850\"]\r\n"
                      "[BlackElo \"1790\"]\r\n[TimeControl \"180+2\"]\r\n[Mode \"ICS\"]\r\n"
                      "[Result \"1-0\"]\r\n\r\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\r\n\r\n" +
           envelope + "Subject: FICS game report carl vs anna\r\n\r\n"
                      "[Event \"FICS unrated lightning game\"]\r\n[Date \"1998.01.04\"]\r\n"
                      "[White \"carl\"]\r\n[Black \"anna\"]\r\n[Result \"*\"]\r\n\r\n"
                      "1. d4 d5 {Game aborted on move 1} *\r\n\r\n" +
           envelope + "Subject: FICS history game\r\n\r\n"
                      "anna (1850) vs. bruno (1790) --- rated standard\r\n"
                      "Move  anna  bruno\r\n1.  e4  e5\r\n{bruno resigns} 1-0\r\n\r\n" +
           envelope + "Subject: lunch on friday?\r\n\r\nSee you at noon.\r\n";
}

// A path field from the record, kept inside dir: dir, '/', and the field's
// text with each '/' turned into '_' ("p-" before a name that would be ".",
// ".." or empty). A field without a NUL gives a whole field without one.
inline void ConfinePath(char (&field)[PREF_TEXT_SIZE], const std::string& dir) {
    const size_t length = FieldLength(field, sizeof field);
    std::string name(field, length);
    for (char& ch : name) {
        if (ch == '/') ch = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "p-" + name;
    const std::string path = dir + "/" + name;
    if (length < sizeof field) {
        CopyField(field, path.c_str());
    } else {
        std::memcpy(field, path.data(), sizeof field);  // the path is longer than the field
    }
}

// commandLine with pgnPath in place of each of its first three "%s", cut at
// size - 1 characters, and nothing else changed.
inline std::string ExpectedExpansion(const std::string& commandLine, const std::string& pgnPath,
                                     size_t size) {
    std::string out;
    int substituted = 0;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] == '%' && i + 1 < commandLine.size() && commandLine[i + 1] == 's' &&
            substituted < 3) {
            out += pgnPath;
            ++substituted;
            ++i;
        } else {
            out += commandLine[i];
        }
    }
    return out.substr(0, size - 1);
}

inline std::string Cut(const std::string& text, size_t size) { return text.substr(0, size - 1); }

inline std::string RunPrefsInput(const uint8_t* data, size_t size, const std::string& dir) {
    ClearDirectory(dir);
    Findings f;
    const std::string file(reinterpret_cast<const char*>(data), size);
    WriteWhole(dir + "/Quendal.prf", file);

    QuendalState state;
    StartupLoad(state, dir.c_str());
    state.clock = [] { return FIXED_NOW; };

    // The file replaces the first bytes of the defaults, and only those.
    Preferences expected = DefaultPreferences();
    std::memcpy(&expected, file.data(), file.size() < sizeof expected ? file.size() : sizeof expected);
    f.Expect(std::memcmp(&state.prefs, &expected, sizeof expected) == 0,
             "the record read is not the file's bytes over the defaults");

    ConfinePath(state.prefs.inBoxPath, dir);
    ConfinePath(state.prefs.pgnPath, dir);
    const Preferences used = TerminatedTexts(state.prefs);
    const std::string inBoxPath = used.inBoxPath;
    WriteWhole(inBoxPath, FixedInBox());
    const FileSnapshot inBoxBefore = FileSnapshot::Of(inBoxPath);

    RecordingShell shell;
    const bool started = ScanMailbox(state, shell);
    f.Expect(FileSnapshot::Of(inBoxPath).SameAs(inBoxBefore), "the scan changed the in-box");
    if (!started) {
        f.Expect(shell.messages.size() == 1 && StartsWith(shell.messages[0].text, "Error: "),
                 "a scan that could not start showed not one error message");
    } else {
        const ScanCounters& c = state.counters;
        f.Expect(c.messagesScanned <= 4 &&
                     c.gamesFound + c.unrecognizedHeaders + c.subjectOnly <= c.messagesScanned,
                 "the counters do not fit the four mails");
        const size_t summaryLines = used.nickname[0] != '\0' ? 11 : 0;
        f.Expect(shell.lines.size() == 2 + static_cast<size_t>(c.gamesFound) + summaryLines,
                 "the report list does not hold the head, the games and the summary");
        if (!shell.lines.empty()) {
            f.Expect(StartsWith(shell.lines[0], std::string(used.nickname) + "'s games "),
                     "the head line does not begin with the nickname");
        }
        f.Expect(!shell.messages.empty() || !shell.programs.empty(),
                 "the scan ended without a message or a program start");
    }

    // The registry: a save, then the in-box is found with the save's time.
    RecordingShell registryShell;
    SaveLastScan(state, registryShell);
    if (registryShell.messages.empty()) {
        std::string bytes;
        ReadWhole(state.lastScanPath, bytes);
        f.Expect(LastScanWellFormed(bytes), "LastScan.dat is not well formed after a save");
        f.Expect(LoadLastScan(state) == 1, "a saved in-box is not found");
        f.Expect(SameTime(state.lastScanTime, LocalTime(FIXED_NOW)), "the saved time is not found");
    }
    f.Expect(FileSnapshot::Of(inBoxPath).SameAs(inBoxBefore), "the registry changed the in-box");

    // The report list file, with a line longer than a fetched line can be.
    RecordingShell reportShell;
    reportShell.lines = shell.lines;
    reportShell.lines.push_back(std::string(300, 'L'));
    const FileSnapshot pgnBefore = FileSnapshot::Of(used.pgnPath);
    const std::string reportPath = WriteReportList(state, reportShell);
    if (reportPath != "NO FILE") {
        std::string bytes;
        f.Expect(ReadWhole(reportPath, bytes) && EndsWith(bytes, ReportBlock(reportShell.lines)),
                 "the report list file does not end with the list");
        f.Expect(!SameFile(reportPath.c_str(), used.pgnPath), "the report list was written over the PGN file");
    } else {
        f.Expect(reportShell.messages.size() == 1 &&
                     StartsWith(reportShell.messages[0].text, "Error while opening list report file: \""),
                 "a report list file that could not be opened was not reported");
        f.Expect(FileSnapshot::Of(used.pgnPath).SameAs(pgnBefore), "a failed report list touched the PGN file");
    }
    f.Expect(FileSnapshot::Of(inBoxPath).SameAs(inBoxBefore), "the report list changed the in-box");

    // The program start, with every kind of answer.
    const std::string command =
        Cut(std::string(used.programPath) + " " +
                ExpectedExpansion(used.commandLine, used.pgnPath, SHORT_TEXT_BUFFER_SIZE),
            TEXT_BUFFER_SIZE);
    for (int result : {0, 2, 3, 11, 33}) {
        RecordingShell launchShell;
        launchShell.programResult = result;
        LaunchProgram(state, launchShell);
        f.Expect(launchShell.programs.size() == 1 && launchShell.programs[0] == command,
                 "the command is not the program, a space and the expanded command line");
        std::string message;
        if (result == 0) message = "Error: out of memory while executing: \"" + command + "\"";
        if (result == 2 || result == 3) message = "Error: not found file \"" + std::string(used.programPath) + "\".";
        if (result == 11) message = "Error: \"" + std::string(used.programPath) + "\" is not executable file.";
        if (message.empty()) {
            f.Expect(launchShell.messages.empty(), "a program start that was made showed a message");
            f.Expect(launchShell.exitCommands == (used.exitAfterRun ? 1 : 0),
                     "the Exit command does not follow exitAfterRun");
        } else {
            f.Expect(launchShell.messages.size() == 1 &&
                         launchShell.messages[0].text == Cut(message, SHORT_TEXT_BUFFER_SIZE) &&
                         launchShell.messages[0].style == MSG_INFORMATION,
                     "a failed program start did not show its message");
            f.Expect(launchShell.exitCommands == 0, "the tool ends after a failed program start");
        }
    }

    // The record's own file keeps every byte, those behind each NUL included.
    const std::string copyPath = dir + "/copy.prf";
    WritePreferenceFile(state.prefs, copyPath.c_str());
    Preferences reread;
    std::memset(&reread, 0x5A, sizeof reread);
    f.Expect(ReadPreferenceFile(reread, copyPath.c_str()) &&
                 std::memcmp(&reread, &state.prefs, sizeof reread) == 0,
             "the record written and read back is not the same");
    return f.First();
}

}  // namespace hostile
