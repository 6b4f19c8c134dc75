// The scan: ScanMailbox walks the in-box from one Subject header to the next,
// cuts each matching message into its game text, reads and filters the game,
// writes it to the PGN file and lists it, then completes the report.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "engine/calendar.h"
#include "engine/landmarks.h"
#include "engine/report_spool.h"
#include "engine/shell_services.h"
#include "engine/state.h"
#include "platform/files.h"

struct ScanRun;

// Threads that read the in-box ahead beside the loop (engine/message_loop.cpp),
// below which the loop may blank: see ScanRun::readingFloor.
class ReadersAhead {
public:
    // Waits until no byte below end is read ahead any longer (null: no byte
    // at all), and sets run.readingFloor, or run.readingAhead to null where
    // nothing is read ahead now.
    virtual void ClearBelow(ScanRun& run, const char* end) = 0;

protected:
    ~ReadersAhead() = default;
};

constexpr uint32_t MAILBOX_RESERVE = 200;  // bytes reserved behind the in-box text

constexpr int GAME_KIND_COUNT = 7;
extern const char* const GAME_KINDS[GAME_KIND_COUNT];

constexpr size_t GAME_LINE_SIZE = 100;
constexpr int GAME_LINE_WIDTH = 60;
// The columns of the game line: White and its rating from 0, then Black and
// its rating, the game's kind and its result; the position before each of
// the last three is always a blank.
constexpr int BLACK_COLUMN = 19;
constexpr int KIND_COLUMN = 39;
constexpr int RESULT_COLUMN = 50;

// Bytes of the in-box to blank, [begin, end).
struct BlankRange {
    char* begin;
    char* end;
};

// What the games made ready to be written hold beside the in-box: the
// stretches to blank and the PGN text built from text games, one after
// another.
struct GameOutputs {
    std::vector<BlankRange> blanks;
    std::string converted;
};

// A game made ready to be written and listed (PrepareGame) from a message
// that passed every step: nothing of it has reached the in-box, the PGN file,
// the list or the counters yet (CommitGame).
struct PreparedGame {
    char* bodyStart;
    char* gameEnd;
    char gameLine[GAME_LINE_SIZE];  // finished: 60 columns and the NUL
    char gameDate[52];
    size_t firstBlank, blankCount;  // its stretches in GameOutputs::blanks
    bool converted;                 // written as the PGN text at convertedAt in GameOutputs::converted
    size_t convertedAt, convertedLength;
};

// The state of one scan, on the stack of ScanMailbox.
struct ScanRun {
    time_t startTime;                   // the moment the scan started
    BrokenDownTime startLocal;          // its local broken-down form
    char* mailbox;                      // in-box bytes, NUL turned to space, then two NULs
    uint32_t mailboxSize;               // the in-box size in bytes
    char* mailboxEnd;                   // mailbox + mailboxSize: the first of the two NULs
    OutputFile pgnFile;                 // the output PGN file, open and locked for the whole scan
    ReportSpool reportSpool;            // the game lines of the report list file, as they are listed
    PreparedPattern separator;          // the text that begins a message in this in-box kind
    PreparedPattern subjectText;        // the preferences' Subject text, looked for in every Subject line
    char* cursor;                       // where the next Subject search starts
    char referenceDate[20];             // what received dates are compared with
    char firstGameDate[80];             // smallest game date of the accepted games
    char lastGameDate[80];              // largest game date of the accepted games
    int32_t KindCounts[GAME_KIND_COUNT];  // accepted games by GAME_KINDS entry
    std::string convertedGame;          // the PGN game built from a text game; its room is reused
    GameOutputs gameOutputs;            // of the game in hand; its room is reused
    char* blankHigh = nullptr;          // just after the highest byte CommitGame has blanked; null: none
    char* blankHighAhead = nullptr;     // the same, counted from the start of the latest read ahead
    // While threads read parts ahead beside the loop: the lowest byte they
    // may read, and what reads. CommitGame waits for them before it blanks a
    // byte at or above it, so that nothing is written where they read.
    const char* readingFloor = nullptr;
    ReadersAhead* readingAhead = nullptr;
};

// The message in hand.
struct MessageScan {
    char subjectLine[256];   // the Subject line after "subject:", up to its line end
    char* bodyStart;         // just after the empty line that follows the Subject header
    char* gameEnd;           // the game text is bodyStart up to gameEnd
    char* resumeAt;          // where the next Subject search starts
    const char* lowestRead;  // the lowest byte that the message's backward searches below bodyStart
                             // depended on (a match's first byte, or the bound of a search that found
                             // none); bodyStart when they read nothing below it
    int32_t endFromResult;   // flag: gameEnd was set just after the game's result
    int32_t badHeader;       // flag: cutting or dating the message failed
    int32_t accepted;        // flag: the message still qualifies as a game
    char receivedDate[20];   // the receiving date of the message
    int32_t hasWhiteTag;     // flag: the game text holds a "[White " tag
    char whiteName[60];      // White player
    char blackName[60];      // Black player
    int32_t whiteRate;       // White rating; -1 = none read
    int32_t blackRate;       // Black rating; -1 = none read
    char resultText[32];     // the game's result
    char gameDate[52];       // the Date tag's value when it is exactly 10 characters
    char kindText[60];       // the game's kind
    char GameLine[GAME_LINE_SIZE];  // the 60-column list line
};

// One scan with the preferences of state, exactly as "Start games extraction"
// followed by OK runs it. False when it could not start (the in-box or the
// PGN file could not be opened, or no memory for the in-box): its message has
// then been shown and nothing was written. A scan that ran but could not save
// one of its files whole (PGN file, report list file, LastScan.dat) has shown
// that file's message and sets state.fileNotSaved.
bool ScanMailbox(QuendalState& state, ShellServices& shell);

// ---- the steps of a scan, in the order the loop runs them ----
// The steps that search the in-box for the scan's landmarks, or that change
// its bytes, are given the scan's ScanLandmarks (engine/landmarks.h).

// The text that begins a message of the in-box kind: " From " for Microsoft,
// "\r\nFrom " for the others (and for a kind out of range).
const char* SeparatorOf(uint8_t mailKind);

struct GameTextReading;  // what one walk over a game text found (engine/game_reading.h)

// Sets gameEnd, endFromResult, resumeAt; may set badHeader or clear accepted.
// The walk over the message that finds the result also reads what the later
// steps ask of the game text, into reading.
void CutMessage(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, MessageScan& msg,
                GameTextReading& reading);
void CutMessage(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, MessageScan& msg);
// CutMessage in its two steps: where the message whose body starts at
// bodyStart ends (the next message's separator, found through its first
// Return-path or Received header, else 4 bytes before the next "subject:",
// else the end of the in-box), and the cut from that end.
char* MessageEnd(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, char* bodyStart);
void CutMessageAt(const ScanRun& run, MessageScan& msg, GameTextReading& reading, char* messageEnd);

// "Ddd Mmm DD HH:MM:SS YYYY" (own 80-byte buffer).
const char* FormatTimeStamp(const BrokenDownTime& time);

// Fills run.referenceDate; may clear state.prefs.dateFilter.
void SetUpReferenceDate(QuendalState& state, ScanRun& run);

// The receiving date of the message whose body starts at bodyStart, read from
// the envelope line found through its Received headers (own 80-byte buffer),
// or null. lowestRead, when given, is lowered to the lowest byte its backward
// searches depended on.
const char* ReceivedDate(const Preferences& prefs, const char* bodyStart, const char* windowStart,
                         const char** lowestRead = nullptr);

// Date filter, part one (reads receivedDate) and part two (compares it).
void ReadReceivedDate(const Preferences& prefs, const ScanRun& run, MessageScan& msg);
void CompareReceivedDate(const Preferences& prefs, const ScanRun& run, MessageScan& msg);

// With a reading from CutMessage, settled here on the game text [bodyStart,
// gameEnd); without one, the game text is read here.
void ReadPgnTags(const Preferences& prefs, MessageScan& msg, GameTextReading& reading);
void ReadPgnTags(const Preferences& prefs, MessageScan& msg);
void ReadPlainHeader(MessageScan& msg);
void ApplyGameFilters(const Preferences& prefs, MessageScan& msg);
// reading: the game text's reading, settled by ReadPgnTags.
void OutputGame(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                MessageScan& msg, ShellServices& shell, const GameTextReading& reading);
void OutputGame(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                MessageScan& msg, ShellServices& shell);

// OutputGame in two steps: the game made ready from the message (its game
// line finished, the stretches to blank found, a text game converted, into
// outputs; scratch: room for the conversion), then counted, its stretches
// blanked (and told to landmarks), written to the PGN file and listed.
void PrepareGame(const Preferences& prefs, MessageScan& msg, const GameTextReading& reading, std::string& scratch,
                 GameOutputs& outputs, PreparedGame& game);
void CommitGame(QuendalState& state, ScanRun& run, ScanLandmarks& landmarks, ShellServices& shell,
                const PreparedGame& game, const GameOutputs& outputs);

// Waits until the parts being read ahead beside the loop (run.readingAhead)
// are read whole, and forgets them; nothing to wait for when none is being
// read.
void WaitForReadingAhead(ScanRun& run);

// Blanks the tag pairs of the game text [start, gameEnd) whose names are not
// kept, and tells landmarks of every stretch it blanks, in the same call.
// reading: the game text's reading (its first move number and brackets),
// settled on [start, gameEnd); without one, the game text is read here.
void StripRecentTags(char* start, char* gameEnd, ScanLandmarks& landmarks, const GameTextReading& reading);
void StripRecentTags(char* start, char* gameEnd, ScanLandmarks& landmarks);

// What a game adds to the statistics and the kind counts: the nickname's
// side (0 none, 1 White, 2 Black), the result counted (an index into the
// results TallyGame knows, -1 none) and the GAME_KINDS entry (-1 none).
struct GameTally {
    int8_t side;
    int8_t result;
    int8_t kind;
};
GameTally TallyOf(const Preferences& prefs, const MessageScan& msg);
void AddTally(QuendalState& state, ScanRun& run, const GameTally& tally);
void TallyGame(const Preferences& prefs, QuendalState& state, ScanRun& run, const MessageScan& msg);
void AppendSummary(const Preferences& prefs, QuendalState& state, const ScanRun& run,
                   ShellServices& shell);
void InsertReportHead(const Preferences& prefs, QuendalState& state, const ScanRun& run,
                      ShellServices& shell);
const char* FormatGameDate(const char* date);

// pgnFile is the PGN file, written whole and still locked, so that no other
// scan writes it or the report list meanwhile; it is closed before the final
// message or the program start (a started program must be able to open it).
// spool: the scan's game lines, when it kept them; without one every line
// of the report list file is fetched from the list.
void CompleteScan(QuendalState& state, ShellServices& shell, OutputFile& pgnFile, ReportSpool* spool = nullptr);
const char* WriteReportList(QuendalState& state, ShellServices& shell, ReportSpool* spool = nullptr);
void LaunchProgram(QuendalState& state, ShellServices& shell);

// Writes text at GameLine position, with or without a NUL after it, never
// past the line's 100 positions.
void WriteColumn(char* gameLine, int position, const char* text, bool terminator);
