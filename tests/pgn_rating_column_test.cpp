// The rating columns of a PGN game line, written without printf: every
// rating a tag can give (signs, zero, the saturated 32-bit limits, names of
// every length up to the field's) reads as "%s(%d)" would write it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "scan_harness.h"

namespace {

struct RatingCase {
    const char* whiteElo;
    const char* blackElo;
};

const RatingCase CASES[] = {
    {"1850", "1790"},   {"0", "-0"},          {"-7", "+12"},       {"?", "-"},
    {"2147483647", "-2147483648"}, {"99999999999", "-99999999999"}, {"  42", "007"},
};

std::string GameText(const std::string& white, const char* whiteElo, const std::string& black,
                     const char* blackElo) {
    return Crlf("[Event \"ICS rated blitz match\"]\n[White \"" + white + "\"]\n[Black \"" + black +
                "\"]\n[WhiteElo \"" + whiteElo + "\"]\n[BlackElo \"" + blackElo +
                "\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n");
}

TEST(PgnRatingColumns, ReadAsPrintfWouldWriteThem) {
    const std::string names[] = {"", "A", "Anna", std::string(17, 'w'), std::string(18, 'x'),
                                 std::string(40, 'y'), std::string(59, 'z'), std::string(70, 'q')};
    for (const RatingCase& c : CASES) {
        for (const std::string& name : names) {
            const std::string game = GameText(name.empty() ? "W" : name, c.whiteElo, name, c.blackElo);
            MailboxText text(game);
            MessageScan msg = GameTextMessage(text, 0, game.size());
            ReadPgnTags(DefaultPreferences(), msg);
            ASSERT_EQ(msg.hasWhiteTag, 1);

            // The line as the two columns would be written with printf.
            char expected[GAME_LINE_SIZE];
            std::memset(expected, ' ', sizeof expected);
            char white[200], black[200];
            std::snprintf(white, sizeof white, "%s(%d)", msg.whiteName, static_cast<int>(msg.whiteRate));
            std::snprintf(black, sizeof black, "%s(%d)", msg.blackName, static_cast<int>(msg.blackRate));
            const std::string whiteText(white), blackText(black);
            for (size_t i = 0; i < whiteText.size() && i < GAME_LINE_SIZE - 1; ++i) expected[i] = whiteText[i];
            size_t at = 19;
            for (size_t i = 0; i < blackText.size() && at < GAME_LINE_SIZE - 1; ++i) expected[at++] = blackText[i];
            expected[at] = '\0';
            // Positions 0 to 38 hold the two columns; the kind follows at 39.
            EXPECT_EQ(std::string(msg.GameLine, 39), std::string(expected, 39))
                << c.whiteElo << " / " << c.blackElo << ", name of " << name.size();
            if (at < 39) {
                EXPECT_EQ(msg.GameLine[at], '\0');
            }
        }
    }
}

}  // namespace
