// The one-pass word search against one FindTextPlain per word: for the game
// kinds, the result keywords and the PGN tags (and tables made to strain the
// filter), on random texts and on the edges where a loop of searches and one
// pass could part: matches running past the end, at the text's start,
// overlapping words, mixed case, NUL bytes. The texts live in malloc'd
// buffers of exactly their bytes and the NUL, so AddressSanitizer reports any
// read past them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "engine/text.h"
#include "engine/word_search.h"

#include "exact_text.h"

namespace {

const char* const KEYWORDS[] = {"1-0", "0-1", "1/2", "Draw", "Adjourned", "Aborted"};
const char* const TAGS[] = {"[White ", "[WhiteElo", "[Black ", "[BlackElo",
                            "[TimeControl", "[Date", "[Result"};
// More pairs than the filter has buckets, one-byte words, shared first
// bytes, bytes above 0x7F and non-letters that differ from a letter only in
// bit 0x20 (@ and `, [ and {).
const char* const STRAIN[] = {"a", "Ab", "ac", "@x", "`X", "[q", "{Q", "\xE9t\xC9", "\xC9",
                              "zz", "Zy", "1.", "--", "x", "Wild", "wi"};

// As many words as a table holds: one-byte words that share their first
// byte with longer ones, more first bytes than the filter has buckets.
const char* const MANY[] = {"[White ", "[WhiteElo", "[Black ", "[BlackElo", "[TimeControl", "[Date",
                            "[Result", "Wild", "Bughouse", "Bullet", "Blitz", "Standard", "Glicko",
                            "Lightning", "1.", "[", "1-0", "0-1", "1/2-1/2", "*", "Draw", "q",
                            "Q@", "\xE9", "\xE9\xE9", "zZ", "-", "--x", "{", "{[", "r", "Re"};

constexpr size_t MANY_COUNT = sizeof MANY / sizeof MANY[0];

// Filter buckets given by the caller: every word in one, and words that
// have nothing in common spread over all eight (one-byte words beside
// longer ones with the same first byte among them).
const unsigned char ONE_BUCKET[MANY_COUNT] = {};
const unsigned char SCATTERED[MANY_COUNT] = {0, 5, 2, 7, 4, 1, 6, 3, 0, 5, 2, 7, 4, 1, 6, 3,
                                             1, 2, 3, 4, 5, 6, 7, 0, 7, 6, 5, 4, 3, 2, 1, 0};

// Buckets of the caller's that hold one word of one byte and nothing else
// ("[", "*", "a"), beside buckets of longer words that begin with the same
// byte: where a start passes the lone word's bucket alone, the filter
// itself has told which word it is.
const char* const LONE[] = {"[", "[White ", "[Result", "*", "**x", "1.", "a", "Ab"};
constexpr size_t LONE_COUNT = sizeof LONE / sizeof LONE[0];
const unsigned char LONE_BUCKETS[LONE_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7};

struct Table {
    const char* name;
    const char* const* words;
    size_t count;
    const unsigned char* buckets;  // the caller's filter buckets, or null
};

const Table TABLES[] = {
    {"kinds", GAME_KINDS, GAME_KIND_COUNT, nullptr},
    {"keywords", KEYWORDS, sizeof KEYWORDS / sizeof KEYWORDS[0], nullptr},
    {"tags", TAGS, sizeof TAGS / sizeof TAGS[0], nullptr},
    {"strain", STRAIN, sizeof STRAIN / sizeof STRAIN[0], nullptr},
    {"many", MANY, MANY_COUNT, nullptr},
    {"many in one bucket", MANY, MANY_COUNT, ONE_BUCKET},
    {"many in scattered buckets", MANY, MANY_COUNT, SCATTERED},
    {"one-byte words alone in their buckets", LONE, LONE_COUNT, LONE_BUCKETS},
};

std::string MixCase(std::string word, std::mt19937& rng) {
    for (char& c : word) {
        if (rng() % 2 == 0) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
    }
    return word;
}

// Random texts: random bytes of every value, runs of game-like letters, and
// words of the table (whole, cut short, glued together) in changing case.
std::string RandomText(std::mt19937& rng, const Table& table, size_t length) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzBKNQR12345678-/[] \r\n\"";
    std::string text;
    while (text.size() < length) {
        switch (rng() % 6) {
            case 0: text += static_cast<char>(rng() % 256); break;
            case 1:
            case 2: text += LETTERS[rng() % (sizeof LETTERS - 1)]; break;
            case 3:
            case 4: text += MixCase(table.words[rng() % table.count], rng); break;
            default: {
                const std::string word = table.words[rng() % table.count];
                text += MixCase(word.substr(0, rng() % (word.size() + 1)), rng);
            }
        }
    }
    return text;
}

void ExpectSame(const WordSearch& search, const Table& table, const ExactText& text,
                size_t from, size_t to, const std::string& where) {
    const char* start = text.at(from);
    const char* end = text.at(to);
    const char* fast[WordSearch::MOST_WORDS];
    const char* plain[WordSearch::MOST_WORDS];
    search.FirstMatches(start, end, fast);
    search.FirstMatchesPlain(start, end, plain);
    for (size_t i = 0; i < table.count; ++i) {
        ASSERT_EQ(fast[i], plain[i]) << where << " word " << table.words[i];
    }
    ASSERT_EQ(search.FirstWordInside(start, end), search.FirstWordInsidePlain(start, end)) << where;
}

TEST(WordSearch, OnePassAgreesWithOneSearchPerWordOnRandomTexts) {
    for (const Table& table : TABLES) {
        const WordSearch search(table.words, table.count, table.buckets);
        std::mt19937 rng(20240611);
        for (int round = 0; round < 3000; ++round) {
            const size_t length = rng() % (round % 10 == 0 ? 400 : 90);
            const ExactText text(RandomText(rng, table, length));
            // Ranges of every kind: empty, reversed, up to the NUL and one
            // past it (the NUL is readable), short and long.
            for (int r = 0; r < 6; ++r) {
                const size_t from = rng() % (text.size() + 1);
                size_t to = from + rng() % (text.size() + 2 - from);
                if (r == 0) to = text.size() + 1 > from ? text.size() + 1 : from;
                if (r == 1) to = from > 0 ? from - 1 : from;
                if (to > text.size() + 1) to = text.size() + 1;
                ExpectSame(search, table, text, from, to,
                           std::string(table.name) + " round " + std::to_string(round) + " [" +
                               std::to_string(from) + "," + std::to_string(to) + ")");
            }
        }
    }
}

// Every position of a word around the end of the range and around the
// vector blocks' edges (16 and 32 starts), in both cases.
TEST(WordSearch, OnePassAgreesAtRangeEndsAndBlockEdges) {
    for (const Table& table : TABLES) {
        const WordSearch search(table.words, table.count, table.buckets);
        for (size_t w = 0; w < table.count; ++w) {
            for (size_t at = 0; at < 80; ++at) {
                for (int upper = 0; upper < 2; ++upper) {
                    std::string word = table.words[w];
                    if (upper) {
                        for (char& c : word) {
                            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                        }
                    }
                    const ExactText text(std::string(at, '.') + word + std::string(7, '.'));
                    for (size_t to = at; to <= text.size() + 1; ++to) {
                        ExpectSame(search, table, text, 0, to,
                                   std::string(table.name) + " " + table.words[w] + " at " +
                                       std::to_string(at) + " end " + std::to_string(to));
                        ExpectSame(search, table, text, at > 0 ? at - 1 : 0, to,
                                   std::string(table.name) + " from near " + table.words[w]);
                    }
                }
            }
        }
    }
}

// Long stretches with nothing to try, as a game's moves are, which the
// vector form passes over several blocks at a time: a word after one, at
// every place around the blocks' edges, is found, and one behind a NUL in
// it is not.
TEST(WordSearch, OnePassAgreesAfterLongQuietStretches) {
    for (const Table& table : TABLES) {
        const WordSearch search(table.words, table.count, table.buckets);
        for (size_t w = 0; w < table.count; ++w) {
            for (size_t quiet = 30; quiet < 300; quiet += 7) {
                for (size_t nul : {size_t{0}, size_t{1}, quiet / 3, quiet / 2 + 1, quiet - 1}) {
                    std::string bytes = std::string(quiet, '.') + table.words[w] + std::string(5, ' ');
                    if (nul != 0) bytes[nul] = '\0';
                    const ExactText text(bytes);
                    const std::string where = std::string(table.name) + " " + table.words[w] + " after " +
                                              std::to_string(quiet) + " bytes, NUL at " + std::to_string(nul);
                    ExpectSame(search, table, text, 0, text.size() + 1, where);
                    ExpectSame(search, table, text, 0, quiet + 1, where + ", range cut in the word");
                }
            }
        }
    }
}

// Every full match, as Walk tells of them with every word wanted throughout,
// against a comparison of each word at each position in turn.
TEST(WordSearch, WalkTellsOfEveryMatchInTextOrder) {
    for (const Table& table : TABLES) {
        const WordSearch search(table.words, table.count, table.buckets);
        std::mt19937 rng(20240612);
        for (int round = 0; round < 1500; ++round) {
            const ExactText text(RandomText(rng, table, rng() % (round % 10 == 0 ? 400 : 90)));
            const size_t from = rng() % (text.size() + 1);
            const size_t to = from + rng() % (text.size() + 2 - from);
            struct Recorder : WordVisitor {
                std::vector<std::pair<unsigned, const char*>> found;
                uint32_t Found(unsigned index, const char* at, uint32_t wanted) override {
                    found.emplace_back(index, at);
                    return wanted;
                }
            } recorder;
            search.Walk(text.at(from), text.at(to), search.AllWords(), recorder);
            std::vector<std::pair<unsigned, const char*>> expected;
            for (const char* p = text.at(from); p < text.at(to) && *p != '\0'; ++p) {
                for (unsigned i = 0; i < table.count; ++i) {
                    if (FindTextPlain(p, table.words[i], SEARCH_FORWARD, p + 1) == p + std::strlen(table.words[i])) {
                        expected.emplace_back(i, p);
                    }
                }
            }
            ASSERT_EQ(recorder.found, expected) << table.name << " round " << round;
        }
    }
}

struct KindCase {
    const char* name;
    std::string text;
    size_t cut;  // bytes cut off the end of the range (the match may read on)
    int expected;  // index in GAME_KINDS, -1 for none
};

TEST(WordSearch, KindWordsByTableOrderAndInsideTheRange) {
    const std::string longText(300, 'x');
    const KindCase CASES[] = {
        {"at the text's start", "Wild game", 0, 0},
        {"lower case inside an Event value", "[Event \"rated blitz match\"]", 0, 3},
        {"table order, not text order", "blitz ... then wILD", 0, 0},
        {"a word running past the end does not count", "Standard Bullet", 1, 4},
        {"its first match decides, even with a copy after", "BulletBullet", 7, -1},
        {"overlapping words", "BlitzBughouseild", 0, 1},
        {"one word inside another", "Lightningstandard", 0, 4},
        {"only the end of a word inside", "ightning", 0, -1},
        {"a NUL hides what follows", std::string("xx\0Wild", 7), 0, -1},
        {"a word just before a NUL", std::string("Glicko\0Wild", 11), 0, 5},
        {"far into a long text", longText + "gLiCkO" + longText, 0, 5},
        {"a word ending exactly at the end", longText + "bughouse", 0, 1},
        {"cut by one", longText + "bughouse", 1, -1},
        {"no kind word", "Anna vs. Bruno 1-0", 0, -1},
    };
    const WordSearch search(GAME_KINDS, GAME_KIND_COUNT);
    for (const KindCase& c : CASES) {
        const ExactText text(c.text);
        const char* end = text.at(text.size() - c.cut);
        EXPECT_EQ(search.FirstWordInside(text.at(0), end), c.expected) << c.name;
        EXPECT_EQ(search.FirstWordInsidePlain(text.at(0), end), c.expected) << c.name;
    }
}

TEST(WordSearch, TagsFoundOnceEachAndMayRunPastTheEnd) {
    const WordSearch search(TAGS, sizeof TAGS / sizeof TAGS[0]);
    const ExactText text("[white \"A\"][WhiteElo \"1\"][White \"B\"][Dat");
    const char* after[WordSearch::MOST_WORDS];
    // The range ends after "[Da": the Date tag begins inside it and counts.
    search.FirstMatches(text.at(0), text.at(text.size() - 1), after);
    EXPECT_EQ(after[0], text.at(7));    // the first "[White ", in lower case
    EXPECT_EQ(after[1], text.at(20));   // "[WhiteElo"
    EXPECT_EQ(after[2], nullptr);       // no "[Black "
    EXPECT_EQ(after[5], nullptr);       // "[Dat" is no "[Date"
    const ExactText dated("[Date \"x\"]");
    search.FirstMatches(dated.at(0), dated.at(1), after);
    EXPECT_EQ(after[5], dated.at(5));  // begins before the end, ends past it
}

}  // namespace
