// The lasting state of the tool: one record that WinMain (or quendal-scan)
// owns and passes by reference. The engine holds no hidden globals, so a test
// builds fresh state with one declaration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>

#include "platform/clock.h"
#include "platform/files.h"
#include "settings/last_scan.h"
#include "settings/preferences.h"

// The four counters shown under the report list. They keep their values after
// a scan; a scan zeroes them only once it has opened both of its files.
struct ScanCounters {
    int32_t messagesScanned;      // every "subject:" the loop found
    int32_t gamesFound;           // messages taken as games
    int32_t unrecognizedHeaders;  // matching messages that ended with badHeader
    int32_t subjectOnly;          // matching messages that ended not accepted
};

// The user's results in the current scan.
struct PlayerStats {
    int32_t played;
    int32_t won;
    int32_t lost;
    int32_t drawn;
    int32_t aborted;
    int32_t adjourned;
};

constexpr size_t TEXT_BUFFER_SIZE = 3000;
constexpr size_t SHORT_TEXT_BUFFER_SIZE = 500;
constexpr size_t SCAN_STAMP_SIZE = 181;

struct QuendalState {
    Preferences prefs = DefaultPreferences();  // the one preference record
    char startDirectory[START_PATH_SIZE] = {};  // current directory at start-up
    char preferencePath[START_PATH_SIZE] = {};  // the current preference file
    char lastScanPath[START_PATH_SIZE] = {};    // "%s\LastScan.dat" of startDirectory
    BrokenDownTime lastScanTime = {};          // result of the last successful LoadLastScan
    ScanCounters counters = {};                // shown by DrawCounters
    PlayerStats stats = {};                    // the nickname's results of the last scan
    char scanStamp[SCAN_STAMP_SIZE] = {};      // "scanned in date: ..." or the period of the games
    char textBuffer[TEXT_BUFFER_SIZE] = {};            // general buffer for messages and lines
    char shortTextBuffer[SHORT_TEXT_BUFFER_SIZE] = {};  // general buffer for short messages
    bool fileNotSaved = false;  // the last scan could not save one of its files whole (its message was shown)

    // The message loop on several threads (engine/message_loop.h): up to
    // loopThreads threads read parts of about loopPartBytes bytes of the
    // in-box ahead of the scan's own loop; 0 runs the loop on the scan's
    // thread alone. LOOP_THREADS_CHOSEN, the default, leaves it to the scan
    // (LoopThreads). Tests set them.
    static constexpr unsigned LOOP_THREADS_CHOSEN = ~0u;
    unsigned loopThreads = LOOP_THREADS_CHOSEN;
    size_t loopPartBytes = size_t{256} << 10;
    // What the last scan's loop on several threads did: the turns it took
    // over from the parts read ahead, those it made itself, and the
    // landmarks it found rare and set out to index on the way (an index
    // whose matches do not fit the budget is not kept).
    struct LoopWork {
        uint64_t stepsTaken = 0;
        uint64_t turnsMade = 0;
        uint64_t landmarksIndexed = 0;
    } loopWork;

    // The clock of scans and saves; unset means the system clock. Tests set it.
    std::function<time_t()> clock;

    // How a scan loads the in-box named by its path, with reserve bytes
    // behind the text, as LoadWholeFile does; unset means LoadWholeFile. The
    // companion sets it to read a Maildir folder or .eml files as one in-box.
    std::function<LoadStatus(const char* path, uint32_t reserve, LoadedFile& out)> loadInBox;
};

// The current calendar time by the state's clock.
time_t Now(const QuendalState& state);

// ---- the stored records as the state holds them ----
// Each is built on the plain form in settings/ and shows the message that
// the record's status calls for.

// The start-up load (settings/preferences.h) into the state: its three
// paths and its preference record.
void StartupLoad(QuendalState& state, const char* currentDirectory);

class ShellServices;

// Writes the preference record to path (the exit save, "Save preferences
// ...", the companion's --save-prefs). A failure shows its message; false then.
bool SavePreferenceFile(QuendalState& state, const char* path, ShellServices& shell);

// 1 when LastScan.dat holds a record for state.prefs.inBoxPath (letter case
// ignored); state.lastScanTime then holds its time. 0 otherwise. Its year
// field is cleared at every call. Shows no message.
int LoadLastScan(QuendalState& state);

// Stores the clock's current local time as the last scan time of
// state.prefs.inBoxPath. Its only failure report is a message; it also sets
// state.fileNotSaved then.
void SaveLastScan(QuendalState& state, ShellServices& shell);
