// One pass over a message's game text for everything the scan asks of it:
// the result tag and its value (where the game ends after its result), the
// PGN tag names, the kind words, the first move number and the tag brackets.
// Each answer is exactly that of the FindText call it replaces (the plain
// form makes those calls, and the tests hold the two together).
//
// The scan reads a game text in two steps, as the game's end is known only
// once the result is: ReadGameText walks the message from its body to its
// end, and SettleGameText then gives the answers for the game text that the
// cut has settled on, walking on past the message end only when the game
// runs on past it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/scan.h"

// The PGN tags the scan reads, by their names as searched.
enum PgnTag { TAG_WHITE, TAG_WHITE_ELO, TAG_BLACK, TAG_BLACK_ELO, TAG_TIME_CONTROL, TAG_DATE,
              TAG_RESULT, PGN_TAG_COUNT };
extern const char* const PGN_TAGS[PGN_TAG_COUNT];

constexpr size_t MOST_BRACKETS = 32;  // tag brackets kept; more are searched for

struct GameTextReading {
    // ReadGameText: the message [bodyStart, messageEnd).
    const char* bodyStart;
    const char* messageEnd;
    const char* resultTag;  // just after the first "[Result" that begins before messageEnd; null: none
    const char* resultEnd;  // just after the first match of its value that begins 10 bytes
                            // after resultTag or later, and before messageEnd; null: none
    const char* gameEnd;    // resultEnd and the spaces, CR and LF after it; null without resultEnd

    // SettleGameText: the game text [bodyStart, settledEnd).
    const char* settledEnd;
    const char* tags[PGN_TAG_COUNT];  // just after each tag's first match that begins before settledEnd; null: none
    int kind;                          // the first GAME_KINDS word, in table order, whose first match
                                       // lies wholly inside the game text; -1: none
    const char* firstMove;             // just after the first "1." that begins before settledEnd; null: none
    // The '[' of the game text before the first move number (before the
    // "1." of firstMove, or before settledEnd without one), in text order.
    const char* brackets[MOST_BRACKETS];
    size_t bracketCount;
    bool bracketsWhole;  // false: there may be more than brackets holds, after its last one

    // How far the walk has read: every word still missing has no match
    // that begins before scannedTo.
    const char* scannedTo;
    uint32_t missing;                          // the words of the walk still missing
    bool endsAtNul;                            // the walk met a NUL: nothing past it is found
    uint32_t tagsMissing;                      // the tags not found yet (bit t for tag t)
    bool bracketsWanted;                       // brackets are still recorded
    const char* kindAfter[GAME_KIND_COUNT];    // just after each kind word's first match
};

// Reads the message whose body starts at bodyStart and ends at messageEnd,
// in a NUL-terminated text whose NUL is at textEnd: the value search starts
// no later than textEnd.
void ReadGameText(const char* bodyStart, const char* messageEnd, const char* textEnd,
                  GameTextReading& reading);

// The answers for the game text [bodyStart, gameEnd) of a message read by
// ReadGameText.
void SettleGameText(GameTextReading& reading, const char* gameEnd);

// Both steps at once, for a game text whose end is known.
void ReadWholeGameText(const char* bodyStart, const char* gameEnd, GameTextReading& reading);

// The same answers, from one FindTextPlain call per question: the plain form,
// used by the reference build and to check the one-pass form. Its brackets
// are left to be searched (bracketCount 0, bracketsWhole false).
void ReadGameTextPlain(const char* bodyStart, const char* messageEnd, const char* textEnd,
                       GameTextReading& reading);
void SettleGameTextPlain(GameTextReading& reading, const char* gameEnd);
