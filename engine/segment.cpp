// Message segmentation: where a message's game text ends, where the next
// Subject search starts, and whether the message is plain text at all.
#include <cstring>

#include "engine/game_reading.h"
#include "engine/scan.h"
#include "engine/text.h"

namespace {

const PreparedPattern LINE_FEED("\n");
const PreparedPattern PLAIN_TEXT_TYPE("content-type: text/plain");
const PreparedPattern CONTENT_TYPE("content-type:");

constexpr ptrdiff_t SEPARATOR_WINDOW = 400;     // separator before the next message's header
constexpr ptrdiff_t SUBJECT_FALLBACK = 4;       // message end before the next "subject:"
constexpr ptrdiff_t CONTENT_TYPE_WINDOW = 300;  // before bodyStart

// The later of position - distance and floor, formed without stepping
// before the buffer.
const char* NotBefore(const char* position, ptrdiff_t distance, const char* floor) {
    return (position - floor > distance) ? position - distance : floor;
}

}  // namespace

char* MessageEnd(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, char* bodyStart) {
    char* header = nullptr;
    if (prefs.mailKind != MAIL_MICROSOFT) header = landmarks.returnPath.FindBegin(bodyStart);
    if (header == nullptr) header = landmarks.received.FindBegin(bodyStart);
    if (header != nullptr) {
        const char* bound = NotBefore(header, SEPARATOR_WINDOW, bodyStart);
        char* separator = FindTextBackwardWithin(header, run.separator, bound, run.mailboxEnd);
        if (separator != nullptr) return separator;
    }
    char* subject = landmarks.subject.FindBegin(bodyStart);
    if (subject != nullptr) {
        // The four bytes back may lie before bodyStart (a "subject:" right at
        // the body's start); the line-end search then finds no LF and the
        // message gets badHeader. Never step before the buffer itself.
        return const_cast<char*>(NotBefore(subject, SUBJECT_FALLBACK, run.mailbox));
    }
    return run.mailboxEnd;
}

void CutMessage(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, MessageScan& msg,
                GameTextReading& reading) {
    CutMessageAt(run, msg, reading, MessageEnd(prefs, run, landmarks, msg.bodyStart));
}

void CutMessageAt(const ScanRun& run, MessageScan& msg, GameTextReading& reading, char* messageEnd) {
    char* const bodyStart = msg.bodyStart;
    msg.gameEnd = messageEnd;
    msg.endFromResult = 0;

    // The game ends just after its result, when the result tag's value is
    // written again after the moves (the value search starts 10 bytes after
    // the tag's name). The same walk over the game text reads what the
    // later steps ask of it.
    ReadGameText(bodyStart, msg.gameEnd, run.mailboxEnd, reading);
    if (reading.gameEnd != nullptr) {
        msg.gameEnd = const_cast<char*>(reading.gameEnd);
        msg.endFromResult = 1;
    }

    if (!msg.endFromResult && msg.gameEnd != run.mailboxEnd) {
        // Back to the last complete line before the message end. A message end
        // before bodyStart leaves no line: the message cannot be cut.
        char* lf = (msg.gameEnd >= bodyStart)
                       ? FindTextBackwardWithin(msg.gameEnd, LINE_FEED, bodyStart, run.mailboxEnd)
                       : nullptr;
        if (lf != nullptr) {
            msg.gameEnd = lf + 1;
        } else {
            msg.badHeader = 1;
        }
    }

    if (msg.gameEnd > msg.resumeAt) msg.resumeAt = msg.gameEnd;

    if (!msg.badHeader) {
        // Each search depended on the bytes from its match, or from the
        // bound when it found none.
        const char* bound = NotBefore(bodyStart, CONTENT_TYPE_WINDOW, run.mailbox);
        const char* plain = FindTextBackwardWithin(bodyStart, PLAIN_TEXT_TYPE, bound, run.mailboxEnd);
        const char* lowest = plain;
        if (plain == nullptr) {
            const char* type = FindTextBackwardWithin(bodyStart, CONTENT_TYPE, bound, run.mailboxEnd);
            if (type != nullptr) msg.accepted = 0;
            lowest = type != nullptr ? type : bound;
        }
        if (lowest < msg.lowestRead) msg.lowestRead = lowest;
    }
}

void CutMessage(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, MessageScan& msg) {
    GameTextReading reading;
    CutMessage(prefs, run, landmarks, msg, reading);
}
