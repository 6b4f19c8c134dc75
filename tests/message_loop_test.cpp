// The message loop split into parts read ahead on several threads against
// the loop on the scan's thread alone: every call to the shell in its order,
// the PGN file, the report list file and the state after the scan are the
// same, on every fixture and on in-boxes built so that a part's start is not
// where the loop comes to (a game that runs on over later messages, a
// message whose date window reaches blanked tags of the one before), with
// parts as small as one byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/message_loop.h"
#include "fault_hooks.h"
#include "scan_harness.h"

namespace {

// Every call the scan makes to the shell, in order, as text.
class CallLog : public RecordingShell {
public:
    std::vector<std::string> calls;

    void ReportListEmpty() override {
        calls.push_back("empty");
        RecordingShell::ReportListEmpty();
    }
    void ReportListAppend(const char* line) override {
        calls.push_back(std::string("append ") + line);
        RecordingShell::ReportListAppend(line);
    }
    void ReportListInsert(int index, const char* line) override {
        calls.push_back("insert " + std::to_string(index) + " " + line);
        RecordingShell::ReportListInsert(index, line);
    }
    void ReportListRedraw() override {
        calls.push_back("redraw");
        RecordingShell::ReportListRedraw();
    }
    void ShowMessage(const char* text, int style) override {
        calls.push_back("message " + std::to_string(style) + " " + text);
        RecordingShell::ShowMessage(text, style);
    }
    std::function<void(const ScanCounters&)> onCounters;  // called first, where a test wants to hold the loop up

    void DrawCounters(const ScanCounters& c) override {
        if (onCounters) onCounters(c);
        calls.push_back("counters " + std::to_string(c.messagesScanned) + " " + std::to_string(c.gamesFound) + " " +
                        std::to_string(c.subjectOnly) + " " + std::to_string(c.unrecognizedHeaders));
        RecordingShell::DrawCounters(c);
    }
    int StartProgram(const char* commandText) override {
        calls.push_back(std::string("start ") + commandText);
        return RecordingShell::StartProgram(commandText);
    }
};

struct Split {
    unsigned threads;
    size_t partBytes;
    bool anyThread = true;  // the shell takes calls from any thread (two threads then take turns)
};

// The splits tried against the loop on one thread: parts of one byte (a
// part for every separator), a few bytes, about a message, the longest
// window below a body, and larger than the in-box.
const Split SPLITS[] = {{1, 1}, {2, 7}, {4, 64}, {3, 700}, {2, 700, false}, {2, 1850}, {4, size_t{1} << 20}};

struct Prefs {
    const char* name;
    uint8_t mailKind;
    int32_t pgnOnly, stripRecentTags, dateFilter;
    const char* subjectText;
};

const Prefs PREFS[] = {
    {"defaults", MAIL_EUDORA, 1, 1, 0, "FICS"},
    {"any game, all subjects, dated", MAIL_EUDORA, 0, 1, 1, ""},
    {"netscape, dated", MAIL_NETSCAPE, 0, 1, 1, "game"},
    {"microsoft", MAIL_MICROSOFT, 0, 0, 0, ""},
};

struct Outcome {
    bool started;
    std::vector<std::string> calls;
    std::string pgn, report;
    ScanCounters counters;
    PlayerStats stats;
    std::string scanStamp;
    bool fileNotSaved;
    QuendalState::LoopWork work;
};

// The failure seam's hook for a scan, given the PGN file's path.
using HookFor = std::function<FaultHook(const std::string& pgnPath)>;

// A scan of inBox with prefs, split as told (threads 0: on one thread).
Outcome Scan(const std::string& inBox, const Prefs& p, Split split, const HookFor& hookFor = nullptr,
             const std::function<void(const ScanCounters&)>& onCounters = nullptr) {
    TempDir dir;
    QuendalState state;
    CallLog shell;
    shell.onCounters = onCounters;
    shell.callsFromAnyThread = split.anyThread;
    StartupLoad(state, dir.path().c_str());
    CopyField(state.prefs.inBoxPath, dir.File("IN.MBX").c_str());
    CopyField(state.prefs.pgnPath, dir.File("games.pgn").c_str());
    CopyField(state.prefs.nickname, "anna");
    CopyField(state.prefs.subjectText, p.subjectText);
    state.prefs.mailKind = p.mailKind;
    state.prefs.pgnOnly = p.pgnOnly;
    state.prefs.stripRecentTags = p.stripRecentTags;
    state.prefs.dateFilter = p.dateFilter;
    state.prefs.dateMode = DATE_TODAY;
    state.clock = [] { return time_t{884000000}; };  // Mon Jan 05 11:33:20 1998 UTC
    state.loopThreads = split.threads;
    state.loopPartBytes = split.partBytes;
    WriteFileBytes(dir.File("IN.MBX"), inBox);
    Outcome o;
    {
        ScopedFaultHook fault(hookFor ? hookFor(dir.File("games.pgn")) : FaultHook());
        o.started = ScanMailbox(state, shell);
    }
    o.calls = shell.calls;
    for (std::string& call : o.calls) {
        for (size_t at = call.find(dir.path()); at != std::string::npos; at = call.find(dir.path(), at)) {
            call.replace(at, dir.path().size(), "<dir>");
        }
    }
    o.pgn = ReadFileBytes(dir.File("games.pgn"));
    o.report = ReadFileBytes(dir.File("games.LST"));
    o.counters = state.counters;
    o.stats = state.stats;
    o.scanStamp = state.scanStamp;
    o.fileNotSaved = state.fileNotSaved;
    o.work = state.loopWork;
    return o;
}

void ExpectSame(const Outcome& one, const Outcome& split, const std::string& what) {
    EXPECT_EQ(split.started, one.started) << what;
    ASSERT_EQ(split.calls.size(), one.calls.size()) << what;
    for (size_t i = 0; i < one.calls.size(); ++i) ASSERT_EQ(split.calls[i], one.calls[i]) << what << ", call " << i;
    EXPECT_EQ(split.pgn, one.pgn) << what;
    EXPECT_EQ(split.report, one.report) << what;
    EXPECT_EQ(std::memcmp(&split.counters, &one.counters, sizeof one.counters), 0) << what;
    EXPECT_EQ(std::memcmp(&split.stats, &one.stats, sizeof one.stats), 0) << what;
    EXPECT_EQ(split.scanStamp, one.scanStamp) << what;
    EXPECT_EQ(split.fileNotSaved, one.fileNotSaved) << what;
}

std::string GameMail(const std::string& white, const std::string& black, const std::string& result) {
    return EudoraMessage("FICS game report", PgnGame(white, black, result, "1. e4 e5 2. Nf3 Nc6 " + result));
}

// A game mail whose tag to blank holds "Received:" (more than 700 bytes
// after its own Received header) behind an envelope-like line with no date,
// so that the date filter of a next message without a Received header reads
// no date while the tag stands, and this mail's date once it is blanked.
std::string BlankedReceivedMail() {
    return Crlf("From mailer@chess.server Mon Jan 05 09:05:00 1998\n"
                "Return-path: <mailer@chess.server>\n"
                "Received: from chess.server by mail.example.org\n"
                "X-Pad: " + std::string(800, 'z') + "\n"
                "Subject: FICS game report\n\n"
                "[White \"anna\"]\n[Black \"boris\"]\n[Result \"1-0\"]\n"
                "[Mode \"from relay@chess.server Mon Xyz 05 09:05:00 1998 Received: here\"]\n\n"
                "1. e4 e5 1-0\n");
}

std::string NoReceivedMail(const std::string& subject) {
    return Crlf("From a-b Mon Jan 05 09:06:00 1998\nReturn-path: <a@b>\nSubject: " + subject + "\n\n") +
           PgnGame("boris", "anna", "0-1", "1. d4 d5 0-1");
}

// A message without Return-path or Received: the message before it ends
// only at a later one's separator.
std::string BareMail(const std::string& subject, const std::string& body) {
    return Crlf("From x@y Mon Jan 05 09:07:00 1998\nSubject: " + subject + "\n\n" + body);
}

// In-boxes built for the splits: where a part's start differs from where the
// loop comes to, and where a part read bytes that the loop blanks first.
std::vector<std::pair<std::string, std::string>> BuiltInBoxes() {
    std::vector<std::pair<std::string, std::string>> boxes;
    // More than the longest date window, without a Received header.
    const std::string filler = BareMail("Lunch", Crlf(std::string(2000, 'z') + "\n"));
    boxes.push_back({"games and other mails",
                     GameMail("anna", "boris", "1-0") + EudoraMessage("Lunch", Crlf("At noon.\n")) +
                         GameMail("carl", "anna", "1/2-1/2") + GameMail("anna", "dora", "0-1") +
                         EudoraMessage("FICS game report", Crlf("Anna (1850) vs. Boris (1790)\nno table\n"))});
    boxes.push_back({"a game without result runs on over bare mails",
                     EudoraMessage("FICS game report", Crlf("[White \"anna\"]\n[Black \"boris\"]\n\n1. e4 e5\n")) +
                         BareMail("FICS game report", PgnGame("anna", "carl", "1-0", "1. c4 1-0")) +
                         BareMail("Lunch", Crlf("At noon.\n")) + GameMail("dora", "anna", "0-1") +
                         GameMail("anna", "eve", "1-0")});
    boxes.push_back({"a game without result ends inside a later message",
                     EudoraMessage("FICS game report",
                                   Crlf("[White \"anna\"]\n[Black \"boris\"]\n[Result \"1-0\"]\n\n1. e4 e5\n"),
                                   "Mon Jan 05 09:05:00 1998", Crlf("X-Pad: " + std::string(600, 'z') + "\n")) +
                         BareMail("FICS game report",
                                  Crlf("Anna vs. Carl\nscore 1-0 today\n> Subject: FICS game\n\n> quoted\n")) +
                         BareMail("Lunch", Crlf("At noon.\nAnna\n")) + GameMail("dora", "anna", "0-1") +
                         GameMail("anna", "eve", "1-0")});
    boxes.push_back({"blanked tags in the next date window",
                     GameMail("anna", "boris", "1-0") + filler + BlankedReceivedMail() + NoReceivedMail("FICS game") +
                         filler + BlankedReceivedMail() + NoReceivedMail("FICS game report") +
                         GameMail("anna", "carl", "0-1")});
    boxes.push_back({"no Return-path anywhere", BareMail("FICS game", PgnGame("anna", "boris", "1-0", "1. e4 1-0")) +
                                                    BareMail("FICS game", PgnGame("carl", "anna", "0-1", "1. d4 0-1")) +
                                                    BareMail("FICS game", Crlf("no game\n"))});
    boxes.push_back({"sent mails: a Return-path only in the last",
                     BareMail("FICS game", PgnGame("anna", "boris", "1-0", "1. e4 1-0")) +
                         BareMail("Lunch", Crlf("At noon.\n")) + BareMail("FICS game", Crlf("Anna vs. Boris\n")) +
                         BareMail("FICS game", PgnGame("anna", "carl", "0-1", "1. d4 0-1")) +
                         GameMail("anna", "dora", "1-0")});
    boxes.push_back({"no empty line after the last Subject",
                     GameMail("anna", "boris", "1-0") + GameMail("anna", "carl", "0-1") +
                         Crlf("From x@y Mon Jan 05 09:07:00 1998\nSubject: FICS game report\n[White \"a\"]\n")});
    boxes.push_back({"separators inside bodies",
                     EudoraMessage("FICS game report", Crlf("text\nFrom here on\n>From there\n") +
                                                           PgnGame("anna", "boris", "1-0", "1. e4 1-0")) +
                         GameMail("anna", "carl", "1-0")});
    return boxes;
}

TEST(MessageLoop, PartStartsFollowSeparators) {
    const std::string text = GameMail("anna", "boris", "1-0") + GameMail("carl", "anna", "0-1") + "x\r\nFrom ";
    MailboxText mailbox(text);
    ScanRun run;
    run.mailbox = mailbox.begin();
    run.mailboxEnd = mailbox.end();
    run.separator = PreparedPattern(SeparatorOf(MAIL_EUDORA));
    for (size_t partBytes : {size_t{0}, size_t{1}, size_t{5}, size_t{200}, size_t{1} << 20}) {
        const std::vector<char*> starts = LoopPartStarts(run, partBytes);
        ASSERT_GE(starts.size(), 2u);
        EXPECT_EQ(starts.front(), run.mailbox);
        EXPECT_EQ(starts.back(), run.mailboxEnd);
        for (size_t i = 1; i + 1 < starts.size(); ++i) {
            EXPECT_GT(starts[i], starts[i - 1]);
            EXPECT_GE(static_cast<size_t>(starts[i] - starts[i - 1]), partBytes);
            EXPECT_EQ(std::string(starts[i] - 7, 7), "\r\nFrom ") << "a start follows a separator";
        }
        EXPECT_LT(starts[starts.size() - 2], run.mailboxEnd) << "no part begins at the text's end";
    }
    EXPECT_EQ(LoopPartStarts(run, 1).size(), 3u) << "one part per separator that ends before the text's end";
}

TEST(MessageLoop, SplitScanEqualsTheOneThreadScanOnBuiltInBoxes) {
    for (const auto& [name, inBox] : BuiltInBoxes()) {
        for (const Prefs& p : PREFS) {
            const Outcome one = Scan(inBox, p, Split{0, 0});
            for (const Split& split : SPLITS) {
                const Outcome parts = Scan(inBox, p, split);
                ExpectSame(one, parts,
                           std::string(name) + " / " + p.name + " / " + std::to_string(split.threads) + " threads, " +
                               std::to_string(split.partBytes) + " bytes");
            }
        }
    }
}

// The Subject text is looked for in the Subject line as far as its line
// end, and in no more than its first 255 characters after "subject:": a
// text that ends at the 255th is found, one running on past it is not, and one on the next
// line is not. Lines of every length around the 8 bytes the copy takes at
// a time, on one thread and in parts.
TEST(MessageLoop, TheSubjectTextCountsInTheSubjectLineAlone) {
    const Prefs needle{"needle", MAIL_EUDORA, 0, 1, 0, "needle"};
    auto mail = [](const std::string& subject, const std::string& nextLine) {
        return Crlf("From a-b Mon Jan 05 09:06:00 1998\nReturn-path: <a@b>\nSubject: " + subject + "\n" +
                    nextLine + "\n\n") +
               PgnGame("boris", "anna", "0-1", "1. d4 d5 0-1");
    };
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 20; ++n) lengths.push_back(n);
    for (size_t n = 240; n <= 252; ++n) lengths.push_back(n);
    for (size_t n : lengths) {
        const bool inside = 1 + n + 6 <= 255;  // the line begins with the blank after "Subject:"
        const std::string there = mail(std::string(n, 'x') + "needle", "X-Note: plain");
        const std::string below = mail(std::string(n, 'x'), "X-Note: needle");
        for (const Split& split : {Split{0, 0}, Split{2, 7}}) {
            const std::string what = std::to_string(n) + " bytes before, " + std::to_string(split.threads) + " threads";
            EXPECT_EQ(Scan(there, needle, split).counters.gamesFound, inside ? 1 : 0) << what;
            EXPECT_EQ(Scan(below, needle, split).counters.gamesFound, 0) << what << ", on the next line";
            EXPECT_EQ(Scan(there + below + there, needle, split).counters.gamesFound, inside ? 2 : 0) << what;
        }
    }
}

// The built in-boxes make the loop do turns of its own where a part's
// steps cannot be taken over, and take over the rest.
TEST(MessageLoop, TheLoopRedoesWhereAPartMayDiffer) {
    const auto boxes = BuiltInBoxes();
    auto box = [&](const std::string& name) {
        for (const auto& b : boxes) {
            if (b.first == name) return b.second;
        }
        ADD_FAILURE() << "no in-box " << name;
        return std::string();
    };
    const Prefs& dated = PREFS[1];
    const Outcome runOn = Scan(box("a game without result ends inside a later message"), dated, Split{2, 1});
    EXPECT_GT(runOn.work.turnsMade, 0u) << "the turn from inside a part's message is made again";
    EXPECT_GT(runOn.work.stepsTaken, 0u);
    const Outcome sent = Scan(box("sent mails: a Return-path only in the last"), dated, Split{2, 1});
    EXPECT_GT(sent.work.turnsMade, 0u) << "a message that runs on far past its part is left to the loop";
    const Outcome blanked = Scan(box("blanked tags in the next date window"), dated, Split{2, 1});
    EXPECT_GT(blanked.work.turnsMade, 0u) << "a date read through tags blanked since is read again";
    const Outcome blankedInOnePart = Scan(box("blanked tags in the next date window"), dated, Split{1, size_t{1} << 20});
    EXPECT_GT(blankedInOnePart.work.turnsMade, 0u) << "a turn that read what an earlier turn of its part blanks is made again";
    const Outcome plain = Scan(box("games and other mails"), PREFS[0], Split{2, 1});
    EXPECT_EQ(plain.work.turnsMade, 0u) << "parts that begin at separators are taken over whole";
    EXPECT_GT(plain.work.stepsTaken, 0u);
}

// On fewer than four threads the parts look for landmarks only a little
// past their end, and the loop indexes those found rare on its way: a
// folder of mails without Return-path or Received headers gets an index of
// them, one of ordinary mails none, and both scans stay those of the loop
// on one thread.
TEST(MessageLoop, RareLandmarksAreIndexedOnTheWay) {
    std::string bare, ordinary;
    for (int i = 0; i < 600; ++i) {
        const std::string white = i % 2 ? "anna" : "boris" + std::to_string(i);
        bare += BareMail("FICS game", PgnGame(white, "carl", "1-0", "1. e4 e5 1-0"));
        ordinary += GameMail(white, "carl", i % 3 ? "1-0" : "1/2-1/2");
    }
    const Prefs& dated = PREFS[1];
    // Parts of a few messages, so that most of them come in the batches
    // read after the first one, which the index was built for.
    for (const Split& split : {Split{2, 512}, Split{3, 1024}}) {
        const std::string what = std::to_string(split.threads) + " threads, " + std::to_string(split.partBytes);
        const Outcome rare = Scan(bare, dated, split);
        ExpectSame(Scan(bare, dated, Split{0, 0}), rare, "bare mails, " + what);
        EXPECT_GT(rare.work.landmarksIndexed, 0u) << what;
        EXPECT_GT(rare.work.stepsTaken, rare.work.turnsMade) << what << ": the parts read after the index are taken";
        const Outcome common = Scan(ordinary, dated, split);
        ExpectSame(Scan(ordinary, dated, Split{0, 0}), common, "ordinary mails, " + what);
        EXPECT_EQ(common.work.landmarksIndexed, 0u) << what;
    }
}

// The next batch of parts is read while the loop takes the one before it
// over. Here the loop is held up just before it takes a game whose blanked
// tag the next message's date window reads, so the batch after it is read
// with the tag still standing: that message's step must be made again, as
// the blanks since its batch's reading began tell.
TEST(MessageLoop, ABatchReadWhileTheLoopBlanksIsMadeAgainWhereItReadTheBlanks) {
    const Split split{2, 1, false};  // a part for every message, the loop on the scan's thread
    const int batch = static_cast<int>(LoopBatchParts(split.threads));
    std::string inBox;
    for (int i = 0; i < batch - 1; ++i) inBox += GameMail("anna", "boris", "1-0");
    inBox += BlankedReceivedMail() + NoReceivedMail("FICS game") + GameMail("anna", "carl", "0-1");
    const Prefs& dated = PREFS[1];
    const Outcome one = Scan(inBox, dated, Split{0, 0});
    const Outcome held = Scan(inBox, dated, split, nullptr, [batch](const ScanCounters& c) {
        if (c.messagesScanned == batch - 1) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    ExpectSame(one, held, "the loop held up before the batch's last message");
    EXPECT_GT(held.work.turnsMade, 0u) << "the step read ahead through the standing tag is made again";
    EXPECT_GT(held.work.stepsTaken, 0u);
}

// Two threads taking turns: each batch is taken over by the thread that
// read it, while the other reads on. Here the loop is held up at its first
// message, so that the second thread claims and reads the batches after the
// first meanwhile, and again just before the second batch's last game,
// whose blanked tag the next message's date window reads: the third batch,
// read with the tag still standing, must have that message's step made
// again.
TEST(MessageLoop, TurnsReadWhileTheOtherBlanksAreMadeAgainWhereTheyReadTheBlanks) {
    const Split split{2, 1};  // a part for every message
    const int batch = static_cast<int>(TurnBatchParts());
    std::string inBox;
    for (int i = 0; i < 2 * batch - 1; ++i) inBox += GameMail("anna", "boris", "1-0");
    inBox += BlankedReceivedMail() + NoReceivedMail("FICS game") + GameMail("anna", "carl", "0-1");
    const Prefs& dated = PREFS[1];
    const Outcome one = Scan(inBox, dated, Split{0, 0});
    const Outcome held = Scan(inBox, dated, split, nullptr, [batch](const ScanCounters& c) {
        if (c.messagesScanned == 1 || c.messagesScanned == 2 * batch - 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    ExpectSame(one, held, "the turns held up before the second batch's last message");
    EXPECT_GT(held.work.turnsMade, 0u) << "the step read through the standing tag is made again";
    EXPECT_GT(held.work.stepsTaken, 0u);
}

TEST(MessageLoop, SplitScanEqualsTheOneThreadScanOnEveryFixture) {
    std::vector<std::string> inBoxes;
    CollectInBoxes(std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures", inBoxes);
    ASSERT_FALSE(inBoxes.empty()) << "no in-box fixtures found";
    const Split splits[] = {{1, 1}, {4, 97}, {2, 1850}};
    for (const std::string& path : inBoxes) {
        const std::string inBox = ReadFileBytes(path);
        for (const Prefs& p : PREFS) {
            const Outcome one = Scan(inBox, p, Split{0, 0});
            for (const Split& split : splits) {
                ExpectSame(one, Scan(inBox, p, split),
                           path + " / " + p.name + " / " + std::to_string(split.partBytes) + " bytes");
            }
        }
    }
}

// A PGN file whose disk fills up in the middle of the loop: the loop stops
// after the same message, and the scan ends as the one-thread scan does.
TEST(MessageLoop, AFailedWriteEndsTheSplitLoopWhereItEndsTheOther) {
    std::string inBox;
    for (int i = 0; inBox.size() < 3u << 20; ++i) {
        inBox += GameMail(i % 2 ? "anna" : "boris", "carl" + std::to_string(i), i % 3 ? "1-0" : "0-1");
    }
    for (size_t room : {size_t{0}, size_t{1} << 20, (size_t{3} << 19) + 17}) {
        // The disk holds room bytes of the PGN file, and no more.
        const HookFor full = [room](const std::string& pgn) -> FaultHook {
            auto left = std::make_shared<size_t>(room);
            auto lock = std::make_shared<std::mutex>();
            return [=](const FileCall& call) {
                FileFault fault;
                if (pgn != call.path || call.service != FileService::WRITE) return fault;
                std::lock_guard<std::mutex> held(*lock);
                if (call.count > *left) {
                    fault.fail = true;
                    fault.done = *left;
                }
                *left -= fault.fail ? *left : call.count;
                return fault;
            };
        };
        const Outcome one = Scan(inBox, PREFS[0], Split{0, 0}, full);
        ASSERT_TRUE(one.fileNotSaved);
        for (const Split& split : {Split{2, 1}, Split{4, 4096}, Split{3, size_t{1} << 18}}) {
            ExpectSame(one, Scan(inBox, PREFS[0], split, full),
                       "room " + std::to_string(room) + ", " + std::to_string(split.partBytes) + " bytes");
        }
    }
}

}  // namespace
