// FindText of a pattern's text prepares the pattern at each call and keeps
// nothing between calls (a caller that searches one pattern many times owns
// a PreparedPattern). So a pattern buffer that is filled with another
// pattern between calls (the result value of each game is copied into one
// such buffer) is searched for what it holds now, also while other threads
// search: each call here is held against FindTextPlain.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/text.h"

namespace {

const char TEXT[] =
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1/2-1/2 { drawn } 0-1 then 1-0 and * at last; "
    "[Result \"1-0\"] RESULT 1/2 1-0x 0-1";

struct Reuse {
    const char* first;   // the pattern the buffer holds for the first search
    const char* second;  // what it holds for the second
};

class FindTextReuse : public ::testing::TestWithParam<Reuse> {};

TEST_P(FindTextReuse, ABufferRefilledWithAnotherPatternIsSearchedForTheNewOne) {
    const Reuse reuse = GetParam();
    char pattern[64];
    const char* end = TEXT + std::strlen(TEXT);
    for (const char* text : {reuse.first, reuse.second, reuse.first}) {
        std::strcpy(pattern, text);
        SCOPED_TRACE(text);
        for (const char* bound : {static_cast<const char*>(nullptr), end, TEXT + 40}) {
            EXPECT_EQ(FindText(TEXT, pattern, SEARCH_FORWARD, bound),
                      FindTextPlain(TEXT, pattern, SEARCH_FORWARD, bound));
        }
        EXPECT_EQ(FindText(end - 1, pattern, SEARCH_BACKWARD, TEXT),
                  FindTextPlain(end - 1, pattern, SEARCH_BACKWARD, TEXT));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextReuse,
    ::testing::Values(Reuse{"1-0", "0-1"},            // same length, other bytes
                      Reuse{"1-0", "1-0x"},           // the old one as a prefix
                      Reuse{"1/2-1/2", "1/2"},        // the new one as a prefix of the old
                      Reuse{"*", "1/2-1/2"},          // longer
                      Reuse{"result", "RESULT"},      // the same letters in the other case
                      Reuse{"[Result", "nowhere"}));  // found, then not found

TEST(FindTextReuse, APatternLongerThanTheKeptOnesIsFoundAsThePlainSearchFindsIt) {
    // 300 bytes: more than a prepared pattern folds ahead.
    std::string text(400, 'a');
    text.replace(50, 300, std::string(299, 'a') + "b");
    std::string pattern = std::string(299, 'a') + "b";
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FindText(text.c_str(), pattern.c_str(), SEARCH_FORWARD, nullptr),
                  FindTextPlain(text.c_str(), pattern.c_str(), SEARCH_FORWARD, nullptr));
        pattern[298] = 'b';  // the same buffer, now found nowhere
    }
}

// Threads that search at the same time, each refilling its own pattern
// buffer, must each get their own answers.
TEST(FindTextReuse, ThreadsSearchingAtOnceGetTheirOwnAnswers) {
    const char* const PATTERNS[] = {"1-0", "0-1", "1/2-1/2", "*", "RESULT", "[Result", "e5", "x"};
    constexpr int THREADS = 4;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &PATTERNS, &wrong] {
            char pattern[16];
            const char* end = TEXT + std::strlen(TEXT);
            for (int i = 0; i < 20000; ++i) {
                std::strcpy(pattern, PATTERNS[(i * 3 + t) % 8]);
                if (FindText(TEXT, pattern, SEARCH_FORWARD, nullptr) !=
                        FindTextPlain(TEXT, pattern, SEARCH_FORWARD, nullptr) ||
                    FindText(end - 1, pattern, SEARCH_BACKWARD, TEXT) !=
                        FindTextPlain(end - 1, pattern, SEARCH_BACKWARD, TEXT)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
