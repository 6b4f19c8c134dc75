// The one walk over a game text against one FindTextPlain per question: the
// result tag and its value (where the game ends after its result), the PGN
// tags, the kind words and the first move number, on random game-like texts
// and on the edges where they could part (a game that runs on past the
// message end, a result value other than the usual four, a value search that
// starts past the message end); and the brackets against every '[' before
// the first move number. The texts live in buffers of exactly their bytes and
// the NUL, so AddressSanitizer reports any read past them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/game_reading.h"
#include "engine/text.h"

#include "exact_text.h"

namespace {

const char* const PIECES[] = {
    "[White \"Anna\"]", "[WhiteElo \"1850\"]", "[Black \"Bruno\"]", "[BlackElo \"1790\"]",
    "[TimeControl \"180+2\"]", "[Date \"1998.10.10\"]", "[Result \"1-0\"]", "[Result \"0-1\"]",
    "[Result \"1/2-1/2\"]", "[Result \"*\"]", "[Result \"abc\"]", "[Result]", "[Result \"\"]",
    "[Mode \"ICS\"]", "[Event \"rated blitz\"]", "Wild", "BUGHOUSE", "bullet", "Blitz", "standard",
    "Glicko", "lightning", "1.", "1. e4 e5 2. Nf3", "{[%emt 5.29]}", "1-0", "0-1", "1/2-1/2", "*",
    "abc", "[", "]", "\r\n", "\r\n\r\n", " ", "  ", "[Whit", "[Resul",
    // Tag names in other letter cases, and names that miss by one byte.
    "[wHITEeLO \"1\"]", "[BLACK \"x\"]", "[timecontrol \"1\"]", "[DATE \"x\"]", "[rESULT \"1-0\"]",
    "[WhiteEl", "[BlackElp", "[TimeContro", "[TimeControk", "[Whitf ", "[Dat", "[Blac ",
};

std::string RandomGame(std::mt19937& rng, size_t pieces) {
    std::string text;
    for (size_t i = 0; i < pieces; ++i) {
        if (rng() % 8 == 0) {
            text += static_cast<char>(1 + rng() % 255);
        } else {
            text += PIECES[rng() % (sizeof PIECES / sizeof PIECES[0])];
        }
    }
    return text;
}

// The '[' of [from, end) before the first move number.
std::vector<const char*> BracketsBefore(const char* from, const char* end) {
    std::vector<const char*> brackets;
    for (const char* p = from; p < end; ++p) {
        if (*p == '[') brackets.push_back(p);
    }
    return brackets;
}

void ExpectSameReading(const ExactText& text, size_t body, size_t messageEnd, size_t gameEndChoice,
                       const std::string& where) {
    GameTextReading fast, plain;
    ReadGameText(text.at(body), text.at(messageEnd), text.at(text.size()), fast);
    ReadGameTextPlain(text.at(body), text.at(messageEnd), text.at(text.size()), plain);
    ASSERT_EQ(fast.resultTag, plain.resultTag) << where;
    ASSERT_EQ(fast.resultEnd, plain.resultEnd) << where;
    ASSERT_EQ(fast.gameEnd, plain.gameEnd) << where;

    // The game end a cut settles on: just after the result, or another
    // one, up to the text's NUL.
    const char* gameEnd = fast.gameEnd != nullptr && gameEndChoice % 3 != 0
                              ? fast.gameEnd
                              : text.at(gameEndChoice % (text.size() + 1));
    SettleGameText(fast, gameEnd);
    SettleGameTextPlain(plain, gameEnd);
    for (int t = 0; t < PGN_TAG_COUNT; ++t) ASSERT_EQ(fast.tags[t], plain.tags[t]) << where << " tag " << PGN_TAGS[t];
    ASSERT_EQ(fast.kind, plain.kind) << where;
    ASSERT_EQ(fast.firstMove, plain.firstMove) << where;

    const char* bracketsEnd = fast.firstMove != nullptr ? fast.firstMove - 2 : gameEnd;
    const std::vector<const char*> all = BracketsBefore(text.at(body), bracketsEnd);
    ASSERT_LE(fast.bracketCount, all.size()) << where;
    for (size_t i = 0; i < fast.bracketCount; ++i) ASSERT_EQ(fast.brackets[i], all[i]) << where << " bracket " << i;
    if (fast.bracketsWhole) {
        ASSERT_EQ(fast.bracketCount, all.size()) << where;
    } else {
        ASSERT_EQ(fast.bracketCount, MOST_BRACKETS) << where;
    }
}

TEST(GameReading, OneWalkAgreesWithOneSearchPerQuestionOnRandomGames) {
    std::mt19937 rng(20240613);
    for (int round = 0; round < 6000; ++round) {
        const ExactText text(RandomGame(rng, rng() % (round % 10 == 0 ? 80 : 20)));
        for (int r = 0; r < 4; ++r) {
            const size_t body = rng() % (text.size() + 1);
            const size_t messageEnd = body + rng() % (text.size() + 1 - body);
            ExpectSameReading(text, body, messageEnd, rng(),
                              "round " + std::to_string(round) + " [" + std::to_string(body) + "," +
                                  std::to_string(messageEnd) + ")");
        }
    }
}

struct EdgeCase {
    const char* name;
    std::string text;
    size_t messageEndCut;  // bytes of the text after the message end
};

TEST(GameReading, EdgesWhereOneWalkCouldPart) {
    const std::string tags = "[White \"Anna\"]\r\n[Result \"1-0\"]\r\n\r\n";
    std::string manyBrackets;
    for (int i = 0; i < 40; ++i) manyBrackets += "[Mode \"x\"]";
    const EdgeCase cases[] = {
        {"the result just before the message end, its line end after it", tags + "1. e4 1-0\r\n\r\nFrom x", 8},
        {"the result running on past the message end", tags + "1. e4 1-0\r\nBlitz", 8},
        {"a kind word only after the result's line end", tags + "1. e4 1-0\r\n  Wild", 7},
        {"a value other than the usual four", "[Result \"abc\"] 1. e4 abc Bullet", 0},
        {"an empty value", "[White \"A\"][Result \"\"]   Blitz  ", 0},
        {"a value search that starts past the message end", "[Result \"1-0\"]1-0", 3},
        {"no move number: the brackets of the whole text", "[White \"A\"] {[%emt 1]} [Result \"*\"] *", 0},
        {"more brackets than are kept", manyBrackets + "[White \"A\"]\r\n\r\n1. e4 *", 0},
        {"the first move number inside the date", "[Date \"1997.01.01\"][Mode \"x\"][White \"A\"]", 0},
        {"letter case of tags and kinds", "[WHITE \"A\"][result \"1-0\"] STANDARD 1-0", 0},
    };
    for (const EdgeCase& c : cases) {
        const ExactText text(c.text);
        for (size_t choice = 0; choice < 3 * (text.size() + 1); ++choice) {
            ExpectSameReading(text, 0, text.size() - c.messageEndCut, choice, c.name);
        }
    }
}

// The walk reads the game text once, and stops at the game's end: a game
// whose result ends it reads as the plain form of that game alone, whatever
// follows it.
TEST(GameReading, TheGameEndsTheWalk) {
    const std::string game = "[White \"Anna\"]\r\n[Result \"0-1\"]\r\n\r\n1. d4 d5 {Black wins} 0-1\r\n\r\n";
    const ExactText text(game + "Wild [Black \"B\"] 1. e4");
    GameTextReading reading;
    ReadGameText(text.at(0), text.at(text.size()), text.at(text.size()), reading);
    ASSERT_EQ(reading.gameEnd, text.at(game.size()));
    SettleGameText(reading, reading.gameEnd);
    EXPECT_EQ(reading.kind, -1);
    EXPECT_EQ(reading.tags[TAG_BLACK], nullptr);
    EXPECT_EQ(reading.tags[TAG_RESULT], text.at(game.find("[Result") + 7));
    EXPECT_EQ(reading.firstMove, text.at(game.find("1. d4") + 2));
    ASSERT_EQ(reading.bracketCount, 2u);
    EXPECT_TRUE(reading.bracketsWhole);
}

// The walk stops looking for the kind words after the first one it finds in
// table order; that holds only while no kind word holds another one after
// its first byte (engine/game_reading.cpp).
TEST(GameReading, NoKindWordHoldsAnotherAfterItsFirstByte) {
    for (int k = 0; k < GAME_KIND_COUNT; ++k) {
        for (int j = 0; j < GAME_KIND_COUNT; ++j) {
            const std::string word = GAME_KINDS[k];
            EXPECT_EQ(FindTextPlain(word.c_str() + 1, GAME_KINDS[j], SEARCH_FORWARD, nullptr), nullptr)
                << GAME_KINDS[j] << " inside " << GAME_KINDS[k];
        }
    }
}

}  // namespace
