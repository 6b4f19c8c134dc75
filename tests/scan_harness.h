// Runs whole scans in a fresh temporary start directory: write an in-box,
// set the preferences, scan with a recording shell, read the files back.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/scan.h"
#include "engine/state.h"
#include "engine/text.h"
#include "settings/last_scan.h"
#include "recording_shell.h"

// A fresh directory under the system's temporary directory, removed with
// everything in it when the harness goes.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/quendal-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::string command = "rm -rf '" + path_ + "'";
            if (std::system(command.c_str()) != 0) {
            }
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool FileIsThere(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Turns every "\n" not preceded by "\r" into "\r\n", so fixtures can be
// written as ordinary string literals and still hold CR LF line ends.
inline std::string Crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Every regular file below dir: any file is an in-box to the scan.
inline void CollectInBoxes(const std::string& dir, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            CollectInBoxes(path, out);
        } else if (S_ISREG(st.st_mode) && name != ".gitattributes") {
            out.push_back(path);
        }
    }
    closedir(d);
}

// The harness: state with the defaults, an in-box and a PGN file in the
// temporary directory, the start directory set as the start-up load forms
// it, and a fixed clock.
struct ScanHarness {
    TempDir dir;
    QuendalState state;
    RecordingShell shell;
    time_t now = 884000000;  // Mon Jan 05 11:33:20 1998 UTC

    ScanHarness() {
        StartupLoad(state, dir.path().c_str());
        CopyField(state.prefs.inBoxPath, InBox().c_str());
        CopyField(state.prefs.pgnPath, Pgn().c_str());
        state.clock = [this] { return now; };
    }

    std::string InBox() const { return dir.File("IN.MBX"); }
    std::string Pgn() const { return dir.File("games.pgn"); }
    std::string Report() const { return dir.File("games.LST"); }
    std::string LastScan() const { return dir.File("LastScan.dat"); }

    // Writes the in-box bytes as they stand and scans it.
    bool Scan(const std::string& inBoxBytes) {
        WriteFileBytes(InBox(), inBoxBytes);
        return ScanMailbox(state, shell);
    }

    std::string PgnBytes() const { return ReadFileBytes(Pgn()); }
    std::string ReportBytes() const { return ReadFileBytes(Report()); }
};

// One Eudora-kind message: the envelope line, Return-path and Received
// headers, the Subject, optional extra headers, the empty line and the body.
// All line ends CR LF.
inline std::string EudoraMessage(const std::string& subject, const std::string& body,
                                 const std::string& envelopeDate = "Mon Jan 05 09:05:00 1998",
                                 const std::string& extraHeaders = "") {
    return Crlf("From mailer@chess.server " + envelopeDate +
                "\n"
                "Return-path: <mailer@chess.server>\n"
                "Received: from chess.server by mail.example.org; Mon, 5 Jan 1998\n"
                "Date: Mon, 5 Jan 1998 09:05:00 +0000\n"
                "Subject: " + subject + "\n" + extraHeaders + "\n" + body);
}

// A PGN game text with the usual tags of a chess server's game mail.
inline std::string PgnGame(const std::string& white, const std::string& black,
                           const std::string& result, const std::string& moves,
                           const std::string& date = "1998.01.05",
                           const std::string& timeControl = "180+0") {
    return Crlf("[Event \"fics rated blitz game\"]\n"
                "[Site \"FICS\"]\n"
                "[Date \"" + date + "\"]\n"
                "[Round \"-\"]\n"
                "[White \"" + white + "\"]\n"
                "[Black \"" + black + "\"]\n"
                "[WhiteElo \"1850\"]\n"
                "[BlackElo \"1790\"]\n"
                "[TimeControl \"" + timeControl + "\"]\n"
                "[Mode \"ICS\"]\n"
                "[Result \"" + result + "\"]\n"
                "\n" + moves + "\n");
}

// ---- single steps of a scan ----

// A text laid out as the scan lays out an in-box: its bytes, the two NUL
// bytes behind them and the rest of the reserve, in one malloc'd buffer, so
// that the steps of a scan can be run on it alone. The reserve after the two
// NULs is filled with 'R' to show any read or write that strays into it.
class MailboxText {
public:
    explicit MailboxText(const std::string& bytes) : size_(bytes.size()) {
        data_ = static_cast<char*>(std::malloc(size_ + MAILBOX_RESERVE));
        std::memset(data_, 'R', size_ + MAILBOX_RESERVE);
        if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
        data_[size_] = '\0';
        data_[size_ + 1] = '\0';
    }
    ~MailboxText() { std::free(data_); }
    MailboxText(const MailboxText&) = delete;
    MailboxText& operator=(const MailboxText&) = delete;

    char* begin() const { return data_; }
    char* end() const { return data_ + size_; }  // the first of the two NULs
    char* At(size_t offset) const { return data_ + offset; }
    size_t Offset(const char* position) const { return static_cast<size_t>(position - data_); }
    std::string Text() const { return std::string(data_, size_); }

    // The offset of the first byte of the n-th (0 = first) occurrence of
    // marker, found as a plain byte string; npos when there is none.
    size_t OffsetOf(const std::string& marker, int n = 0) const {
        const std::string text = Text();
        size_t at = text.find(marker);
        while (at != std::string::npos && n-- > 0) at = text.find(marker, at + 1);
        return at;
    }

private:
    char* data_;
    size_t size_;
};

// A MessageScan over the game text [bodyOffset, endOffset) of text, as the
// loop hands a message to the readers: names, ratings, result and date reset,
// badHeader clear, accepted set, the game line and kind as garbage.
inline MessageScan GameTextMessage(const MailboxText& text, size_t bodyOffset, size_t endOffset) {
    MessageScan msg;
    std::memset(&msg, '#', sizeof msg);
    msg.subjectLine[0] = '\0';
    msg.bodyStart = text.At(bodyOffset);
    msg.gameEnd = text.At(endOffset);
    msg.resumeAt = msg.bodyStart;
    msg.lowestRead = msg.bodyStart;
    msg.endFromResult = 0;
    msg.badHeader = 0;
    msg.accepted = 1;
    msg.receivedDate[0] = '\0';
    msg.hasWhiteTag = 0;
    msg.whiteName[0] = '\0';
    msg.blackName[0] = '\0';
    msg.whiteRate = -1;
    msg.blackRate = -1;
    msg.resultText[0] = '\0';
    msg.gameDate[0] = '\0';
    msg.kindText[0] = '\0';
    return msg;
}

// The game lines of the report list after a whole scan: they follow the head
// line and its rule, one per game taken.
inline std::vector<std::string> GameLines(const ScanHarness& h) {
    std::vector<std::string> games;
    for (int i = 0; i < h.state.counters.gamesFound; ++i) {
        const size_t index = static_cast<size_t>(i) + 2;
        if (index < h.shell.lines.size()) games.push_back(h.shell.lines[index]);
    }
    return games;
}

// The 60-column game line built from its four column texts, each padded with
// spaces to its column's width (18 + 1, 19 + 1, 10 + 1 and 10).
inline std::string ColumnLine(const std::string& white, const std::string& black,
                              const std::string& kind, const std::string& result) {
    auto pad = [](const std::string& text, size_t width) {
        std::string out = text.substr(0, width);
        out.resize(width, ' ');
        return out;
    };
    return pad(white, 19) + pad(black, 20) + pad(kind, 11) + pad(result, 10);
}

// ---- whole scans of in-box bytes ----

// A local calendar time, so that "today" does not hang on the time zone.
inline time_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second) {
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct ScanOutcome {
    bool ran = false;
    ScanCounters counters{};
    std::string pgn;
    std::string report;
    std::vector<std::string> lines;
    std::vector<std::string> messages;  // with the temporary directory as "DIR"
    std::vector<int> styles;            // each message's style
};

inline std::string WithDir(std::string text, const std::string& dir) {
    for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at)) {
        text.replace(at, dir.size(), "DIR");
    }
    return text;
}

struct ScanSettings {
    uint8_t mailKind = MAIL_EUDORA;
    uint8_t dateFilter = 0;
    uint8_t dateMode = DATE_SINCE_LAST_SCAN;
    int32_t stripRecentTags = 1;
    time_t lastScan = 0;  // when set, a LastScan.dat record of this time first
    time_t now = 0;       // the scan's clock; 0: Mon Jan 05 12:00:00 1998, local
};

// A scan of the in-box bytes in a fresh start directory, nickname "anna".
inline ScanOutcome ScanBytes(const std::string& inBox, const ScanSettings& s) {
    ScanHarness h;
    h.state.prefs.mailKind = s.mailKind;
    h.state.prefs.dateFilter = s.dateFilter;
    h.state.prefs.dateMode = s.dateMode;
    h.state.prefs.stripRecentTags = s.stripRecentTags;
    CopyField(h.state.prefs.nickname, "anna");
    WriteFileBytes(h.InBox(), inBox);
    if (s.lastScan != 0) {
        h.now = s.lastScan;
        SaveLastScan(h.state, h.shell);
    }
    h.now = s.now != 0 ? s.now : LocalTimeOf(1998, 1, 5, 12, 0, 0);
    ScanOutcome o;
    o.ran = ScanMailbox(h.state, h.shell);
    o.counters = h.state.counters;
    o.pgn = h.PgnBytes();
    o.report = h.ReportBytes();
    o.lines = h.shell.lines;
    for (const RecordedMessage& m : h.shell.messages) {
        o.messages.push_back(WithDir(m.text, h.dir.path()));
        o.styles.push_back(m.style);
    }
    return o;
}

inline void ExpectCounters(const ScanCounters& c, int scanned, int games, int subjectOnly, int unrecognized) {
    EXPECT_EQ(c.messagesScanned, scanned);
    EXPECT_EQ(c.gamesFound, games);
    EXPECT_EQ(c.subjectOnly, subjectOnly);
    EXPECT_EQ(c.unrecognizedHeaders, unrecognized);
}

// Two scans of the same mails in two forms give the same result.
inline void ExpectSameScan(const ScanOutcome& a, const ScanOutcome& b) {
    EXPECT_EQ(a.ran, b.ran);
    EXPECT_EQ(a.pgn, b.pgn);
    EXPECT_EQ(a.report, b.report);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.messages, b.messages);
    ExpectCounters(a.counters, b.counters.messagesScanned, b.counters.gamesFound, b.counters.subjectOnly,
                   b.counters.unrecognizedHeaders);
}
