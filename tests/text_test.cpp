// The text search primitives and the small text and path routines. Every text
// a routine reads lives in a malloc'd buffer of exactly its bytes and the NUL,
// so that a sanitizer build catches any read past a text's end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text.h"

#include "exact_text.h"
#include "scan_harness.h"

namespace {

// No text here is this long, so a single size_t column can hold either a real offset or the
// absence of one.
constexpr size_t NONE = static_cast<size_t>(-1);  // a null bound or a null result

// ---- FindText and FindTextPlain: one table, both searches ----

using SearchFn = const char* (*)(const char*, const char*, int32_t, const char*);

// One row for each implementation under test. The name becomes the first half of a generated test
// name, so it may hold only letters, digits and underscores.
struct SearchImpl {
    const char* name;
    SearchFn fn;
};

// The cast fixes the four-parameter signature, which an overloaded name needs before its address
// can go into the table. Any entry added here runs against every row of SEARCH_CASES.
const SearchImpl SEARCHES[] = {
    {"Fast", static_cast<SearchFn>(&FindText)},
    {"Plain", &FindTextPlain},
};

// One search and its answer, with every position given as an offset into text, since the buffer's
// address is not known until the test runs.
struct SearchCase {
    const char* name;
    // A std::string and not a char pointer, so that a row can carry an inner NUL with bytes after
    // it.
    std::string text;
    const char* pattern;
    size_t start;
    // Searching forward, a match must start before this offset but may end past it; searching
    // backward, a match may start exactly on it.
    size_t bound;  // NONE: no bound
    int32_t direction;
    // A forward hit is the offset just past the match, a backward hit is the match's first byte.
    // "abab" searched for "ab" gives 2 both ways: forward from 0 that is the end of the first
    // pair, backward from 3 the start of the second.
    size_t expected;  // offset of the result; NONE: null
};

// It must stay defined above SEARCH_CASES, whose rows are built from it: objects in one source
// file are initialized in the order of their definitions. With 700 bytes in front, "Subject: y"
// starts at 700 and its eight-byte pattern ends at 708.
const std::string LONG_RUN(700, 'x');  // past the fast search's first chunk

// Rows named "IsNull" expect no result. Several come in pairs that differ by one in the bound:
// "[Result" at offset 700 is found with bound 701 and not with bound 700. The folding rows use
// characters 0x20 apart, such as '@' and '`', which a search that merely set or cleared that bit
// would take as equal.
const SearchCase SEARCH_CASES[] = {
    // The edge cases of the search's contract.
    {"SubjectGivesTheBlankBeforeGame", "Subject: Game 1", "subject:", 0, NONE, SEARCH_FORWARD, 8},
    {"ForwardFromTheNulIsNull", "abc", "abc", 3, NONE, SEARCH_FORWARD, NONE},
    {"ForwardBoundAtStartIsNull", "abcabc", "abc", 3, 3, SEARCH_FORWARD, NONE},
    {"ForwardBoundBeforeStartIsNull", "abcabc", "abc", 3, 1, SEARCH_FORWARD, NONE},
    {"ForwardMatchOneBeforeBoundEndsPastIt", "xxabc", "abc", 0, 3, SEARCH_FORWARD, 5},
    {"ForwardMatchExactlyAtBoundIsNull", "xxabc", "abc", 0, 2, SEARCH_FORWARD, NONE},
    {"BackwardMatchExactlyAtBound", "xxabcxx", "abc", 5, 2, SEARCH_BACKWARD, 2},
    {"BackwardMatchAtStartRunsPastIt", "xxabc", "abc", 2, 0, SEARCH_BACKWARD, 2},
    {"BackwardStartBeforeBoundIsNull", "abcabc", "abc", 1, 2, SEARCH_BACKWARD, NONE},
    {"EmptyPatternForwardIsStart", "abc", "", 1, NONE, SEARCH_FORWARD, 1},
    {"EmptyPatternBackwardIsStart", "abc", "", 2, 0, SEARCH_BACKWARD, 2},
    {"EmptyPatternAtTheNulIsNull", "abc", "", 3, NONE, SEARCH_FORWARD, NONE},
    {"EmptyPatternAtBoundIsNull", "abc", "", 1, 1, SEARCH_FORWARD, NONE},
    {"DirectionZeroIsNull", "abc", "abc", 0, NONE, 0, NONE},
    {"DirectionThreeIsNull", "abc", "abc", 0, 0, 3, NONE},
    {"DirectionThreeBackwardTextIsNull", "abc", "a", 2, 0, 3, NONE},
    // Order and reach of the two directions.
    {"ForwardGivesTheLeftmost", "abab", "ab", 0, NONE, SEARCH_FORWARD, 2},
    {"BackwardGivesTheRightmost", "abab", "ab", 3, 0, SEARCH_BACKWARD, 2},
    {"BackwardFromPastTheLastMatch", "abab", "ab", 1, 0, SEARCH_BACKWARD, 0},
    {"BackwardWithoutBoundIsNull", "abab", "ab", 3, NONE, SEARCH_BACKWARD, NONE},
    {"ForwardStopsAtAnInnerNul", std::string("ab\0xy", 5), "xy", 0, NONE, SEARCH_FORWARD, NONE},
    {"BackwardCrossesAnInnerNul", std::string("ab\0ab", 5), "ab", 2, 0, SEARCH_BACKWARD, 0},
    {"NulNeverMatchesInsideTheCompare", "abc", "abcd", 0, NONE, SEARCH_FORWARD, NONE},
    {"BackwardCompareStopsAtTheNul", "xab", "abc", 2, 0, SEARCH_BACKWARD, NONE},
    // Case folding: the 26 letters only.
    {"UpperCaseTextMatches", "SUBJECT: x", "subject:", 0, NONE, SEARCH_FORWARD, 8},
    {"UpperCasePatternMatches", "received: x", "RECEIVED:", 0, NONE, SEARCH_FORWARD, 9},
    {"AtSignIsNoBacktick", "`x", "@x", 0, NONE, SEARCH_FORWARD, NONE},
    {"BracketIsNoBrace", "{x", "[x", 0, NONE, SEARCH_FORWARD, NONE},
    {"CaretIsNoTilde", "~", "^", 0, NONE, SEARCH_FORWARD, NONE},
    {"HighBytesDoNotFold", "\xC4rger", "\xE4rger", 0, NONE, SEARCH_FORWARD, NONE},
    {"HighByteMatchesItself", "Sch\xE4" "fer", "\xE4" "f", 0, NONE, SEARCH_FORWARD, 5},
    {"HighBytesBackwardDoNotFold", "x\xC9x", "\xE9", 2, 0, SEARCH_BACKWARD, NONE},
    // Long texts, where a faster search takes other paths.
    {"FarMatchForward", LONG_RUN + "Subject: y", "subject:", 0, NONE, SEARCH_FORWARD, 708},
    {"FarMatchBeforeBound", LONG_RUN + "[Result", "[result", 0, 701, SEARCH_FORWARD, 707},
    {"FarMatchAtBoundIsNull", LONG_RUN + "[Result", "[result", 0, 700, SEARCH_FORWARD, NONE},
    {"FarMatchBackward", "From " + LONG_RUN, "from ", 704, 0, SEARCH_BACKWARD, 0},
    {"FarMatchBackwardBoundPastIt", "From " + LONG_RUN, "from ", 704, 1, SEARCH_BACKWARD, NONE},
};

// Rows are shown by name in test output.
void PrintTo(const SearchImpl& impl, std::ostream* os) { *os << impl.name; }
// It has to stand in the same namespace as the type, because the test library finds it by
// argument-dependent lookup; otherwise a failing row would be printed as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// The parameter is a pair of implementation and row, so a failure tells which of the two searches
// gave the wrong answer.
class FindTextTable
    : public testing::TestWithParam<std::tuple<SearchImpl, SearchCase>> {};

TEST_P(FindTextTable, GivesTheContractsAnswer) {
    const SearchImpl& impl = std::get<0>(GetParam());
    const SearchCase& c = std::get<1>(GetParam());
    ExactText text(c.text);
    // NONE becomes a null pointer here, before it could be used as an offset; adding it to the
    // buffer's address would point outside the text.
    const char* bound = c.bound == NONE ? nullptr : text.at(c.bound);
    const char* result = impl.fn(text.at(c.start), c.pattern, c.direction, bound);
    if (c.expected == NONE) {
        EXPECT_EQ(result, nullptr);
    } else {
        // This has to be an ASSERT: it leaves the test on a null result, before the subtraction
        // below would use that pointer.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(static_cast<size_t>(result - text.data()), c.expected);
    }
}

// Combine crosses the two tables, so a new row is tested against both searches without further
// code.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindTextTable, testing::Combine(testing::ValuesIn(SEARCHES), testing::ValuesIn(SEARCH_CASES)),
    [](const testing::TestParamInfo<FindTextTable::ParamType>& info) {
        // Gives names such as "Fast_EmptyPatternForwardIsStart". Test names must be unique, so no
        // two rows of SEARCH_CASES may share a name.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A null start or a null pattern is a valid call that finds nothing. Both searches have to keep
// this, since callers may pass on the null result of an earlier search as the next start.
TEST(FindText, NullStartOrPatternFindsNothing) {
    ExactText text("abc");
    for (const SearchImpl& impl : SEARCHES) {
        EXPECT_EQ(impl.fn(nullptr, "a", SEARCH_FORWARD, nullptr), nullptr) << impl.name;
        EXPECT_EQ(impl.fn(text.at(0), nullptr, SEARCH_FORWARD, nullptr), nullptr) << impl.name;
    }
}

// ---- StartsWithNoCase, EqualsNoCase, CompareUpper ----

struct PairCase {
    const char* a;
    const char* b;
    // The meaning depends on the table: 1 or 0 for match or no match in the first two tests, and
    // -1, 0 or 1 as the sign of the order for CompareUpper.
    int expected;
};

// The second text is the prefix. An empty prefix matches even an empty text, while a text shorter
// than the prefix fails at its own NUL: "De" against "Dec" gives 0.
TEST(StartsWithNoCase, Table) {
    const PairCase cases[] = {
        {"December", "Dec", 1}, {"DECEMBER", "Dec", 1}, {"De", "Dec", 0},
        {"WhiteElo", "White", 1}, {"Whit", "White", 0}, {"abc", "", 1},
        {"", "", 1},            {"", "a", 0},        {"ECO \"B01\"", "Eco", 1},
        {"@x", "`x", 0},        {"\xC4x", "\xE4x", 0}, {"\xE4x", "\xE4X", 1},
    };
    for (const PairCase& c : cases) {
        ExactText text(c.a);
        EXPECT_EQ(StartsWithNoCase(text.data(), c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(std::string(text.data()), c.a) << "the text is not changed";
    }
}

// Both texts have to end together, so "abort" and "aborted" differ whichever comes first. Each
// side gets its own exact buffer, because a comparison that ran on could overrun either one.
TEST(EqualsNoCase, Table) {
    const PairCase cases[] = {
        {"Aborted", "aborted", 1}, {"ABORTED", "aborted", 1}, {"abort", "aborted", 0},
        {"aborted", "abort", 0},   {"", "", 1},              {"a", "", 0},
        {"[", "{", 0},             {"\xC4", "\xE4", 0},      {"1/2", "1/2", 1},
        {"Unknown", "unknowN", 1},
    };
    for (const PairCase& c : cases) {
        ExactText a(c.a);
        ExactText b(c.b);
        EXPECT_EQ(EqualsNoCase(a.data(), b.data()), c.expected) << c.a << " / " << c.b;
    }
}

TEST(CompareUpper, SignOfTheFirstDifferenceAfterUpperCasing) {
    // Dates written year first sort as plain text: "1998.09.30" and "1998.10.10" first differ at
    // the month's '0' and '1'. The "_" row pins the direction of folding: 0x5F is above 'A' (0x41)
    // but below 'a' (0x61), so folding to lower case would turn the sign round.
    const PairCase cases[] = {
        {"1998.09.30", "1998.10.10", -1},
        {"1998.11.02", "1998.10.10", 1},
        {"1998.10.10", "1998.10.10", 0},
        {"????.??.??", "1998.11.02", 1},  // '?' sorts after the digits
        {"abc", "ABC", 0},
        {"a", "B", -1},
        {"_", "a", 1},       // against 'A', not 'a'
        {"\x80", "A", -1},   // signed 8-bit: 0x80 is below every ASCII byte
        {"ab", "abc", -1},
    };
    for (const PairCase& c : cases) {
        const int got = CompareUpper(c.a, c.b);
        // Only the sign is held to the table, so the routine may return any magnitude; a result of
        // -17 becomes 0 - 1 = -1.
        const int sign = (got > 0) - (got < 0);
        EXPECT_EQ(sign, c.expected) << c.a << " / " << c.b;
    }
}

// ---- TagValue ----

struct TagCase {
    // Used as the generated test's whole name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::string text;  // TagValue reads from its first byte
    std::string expected;
};

// Well past the 99 characters a value may keep, and, like LONG_RUN, defined before the table that
// uses it.
const std::string LONG_VALUE(150, 'v');

// A value starts after the first quote and ends at the next quote, a ']' or the text's end,
// whichever comes first. A ']' met before any quote ends the reading with an empty value, so the
// reader cannot stray into a later tag. The rows of 99 and 100 characters stand on either side of
// the cut.
const TagCase TAG_CASES[] = {
    {"QuotedValue", " \"1-0\"]", "1-0"},
    {"ValueEndsAtBracket", " \"1-0]\"", "1-0"},
    {"BracketBeforeAnyQuote", " ] \"later\"", ""},
    {"BracketAtThePosition", "]", ""},
    {"EmptyQuotedValue", " \"\"]", ""},
    {"OwnUnknownText", "\"Unknown\"", "Unknown"},
    {"TextEndsBeforeAnyQuote", " Anna", ""},
    {"EmptyText", "", ""},
    {"TextEndsInsideTheValue", " \"Ann", "Ann"},
    {"TextEndsJustAfterTheQuote", " \"", ""},
    {"NinetyNineCharacters", " \"" + std::string(99, 'v') + "\"]", std::string(99, 'v')},
    {"HundredCharactersAreCut", " \"" + std::string(100, 'v') + "\"]", std::string(99, 'v')},
    {"LongValueIsCut", " \"" + LONG_VALUE + "\"]", std::string(99, 'v')},
    {"LongValueAtTheTextsEnd", " \"" + LONG_VALUE, std::string(99, 'v')},
    {"SkipsOtherBytes", "Elo x\r\n\"1850\"", "1850"},
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

// Both parameterized tests below share this fixture, so each row is read once through TagValue and
// once through CopyTagValue.
class TagValueTable : public testing::TestWithParam<TagCase> {};

TEST_P(TagValueTable, ReadsInsideTheText) {
    ExactText text(GetParam().text);
    const char* value = TagValue(text.data());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), GetParam().expected);
    // Strictly less, because the NUL needs a place within TAG_VALUE_SIZE too.
    EXPECT_LT(std::strlen(value), TAG_VALUE_SIZE);
}

// Into a buffer of any size, the value is the table's cut as a copy into
// that buffer cuts it, the bytes after its NUL untouched, and its length is
// given.
TEST_P(TagValueTable, CopiedIntoBuffersOfEverySize) {
    ExactText text(GetParam().text);
    // Size 1 has room for the NUL alone, and sizes above 100 hold even the longest value whole, so
    // both the buffer's limit and the value's own limit come into play. Starting at 1 also keeps
    // size - 1 below from wrapping round.
    for (size_t size = 1; size <= 120; ++size) {
        // Four bytes more than the routine is told of, all '#', so that a write past the given
        // size shows.
        std::string buffer(size + 4, '#');
        const size_t length = CopyTagValue(&buffer[0], size, text.data());
        const std::string expected = GetParam().expected.substr(0, size - 1);
        EXPECT_EQ(length, expected.size()) << "size " << size;
        // Taking length + 1 bytes includes the NUL in the comparison, which proves that it was
        // written and where.
        EXPECT_EQ(buffer.substr(0, length + 1), expected + '\0') << "size " << size;
        // Of size + 4 bytes, length + 1 are used, which leaves size + 3 - length. For "1-0" in
        // size 10 that is 14 - 4 = 10 bytes still '#'.
        EXPECT_EQ(buffer.substr(length + 1), std::string(size + 3 - length, '#')) << "size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TagValueTable, testing::ValuesIn(TAG_CASES),
                         [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST(TagValue, NullPositionGivesTheEmptyText) {
    const char* value = TagValue(nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "");
    // Filled beforehand, so that the empty result can only come from a NUL the call wrote.
    char buffer[4] = "abc";
    EXPECT_EQ(CopyTagValue(buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(TagValue, TheNextCallOverwritesTheResult) {
    ExactText first(" \"Anna\"]");
    ExactText second(" \"Bo\"]");
    const char* a = TagValue(first.data());
    const char* b = TagValue(second.data());
    // Equal pointers show that the results share one storage. A caller that needs two values at
    // once must copy the first before asking for the second, or use CopyTagValue.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b, "Bo");
}

// ---- the decimal readers ----

// ReadDecimal reads as "%d" does, and says where it stopped.
TEST(ReadDecimal, Table) {
    struct Case {
        const char* text;
        bool read;
        long long value;
        size_t stop;  // offset of p afterwards, when read
    };
    // Leading blanks and one sign are accepted: six blank characters and the 7 give a stop at 7.
    // In the long row the value takes a twelfth digit, since eleven nines are still below 10^11,
    // and then stays at 999999999999, while the position goes on over all 23 digits.
    const Case cases[] = {
        {"42", true, 42, 2},        {" \t\r\n\v\f7x", true, 7, 7}, {"-0012.", true, -12, 5},
        {"+3", true, 3, 2},         {"-", false, 0, 0},              {"+-1", false, 0, 0},
        {"", false, 0, 0},          {"x1", false, 0, 0},             {"2147483648", true, 2147483648LL, 10},
        // A long run of digits stops growing at 10^11, so it cannot overflow.
        {"99999999999999999999999", true, 999999999999LL, 23},
    };
    for (const Case& c : cases) {
        ExactText text(c.text);
        const char* p = text.data();
        long long value = -1;
        EXPECT_EQ(ReadDecimal(p, value), c.read) << "\"" << c.text << "\"";
        // After a failed read the test holds neither the value nor the position to anything, so
        // callers should look at the return value first.
        if (c.read) {
            EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
            EXPECT_EQ(static_cast<size_t>(p - text.data()), c.stop) << "\"" << c.text << "\"";
        }
    }
}

// ReadDigits: unsigned digits, at most so many, never at or past the end.
TEST(ReadDigits, Table) {
    struct Case {
        const char* text;
        size_t end;   // bytes it may read; SIZE_MAX: up to the NUL
        // A limit on the digits taken, not a demand: "7" with a limit of 2 reads one digit and
        // still counts as read.
        size_t most;
        size_t digits;
        uint64_t value;
    };
    // No blank or sign is skipped here, unlike in ReadDecimal. The end is exclusive: "12345" with
    // end 3 gives 123. The last row is the largest value 64 bits can hold, read in full.
    const Case cases[] = {
        {"1998.", SIZE_MAX, 4, 4, 1998},   {"19981", SIZE_MAX, 4, 4, 1998}, {"7", SIZE_MAX, 2, 1, 7},
        {"x7", SIZE_MAX, 2, 0, 0},         {"12345", 3, 6, 3, 123},         {"12345", 0, 6, 0, 0},
        {"18446744073709551615", SIZE_MAX, 20, 20, 18446744073709551615ull},
    };
    for (const Case& c : cases) {
        ExactText text(c.text);
        const char* p = text.data();
        // A value no row expects, so that the rows without digits prove that the routine itself
        // sets 0.
        uint64_t value = 99;
        const char* end = c.end == SIZE_MAX ? nullptr : text.data() + c.end;
        EXPECT_EQ(ReadDigits(p, end, c.most, value), c.digits) << "\"" << c.text << "\"";
        EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
        // Only digits are consumed, so the position moves by exactly the count returned, and stays
        // put when that is 0.
        EXPECT_EQ(static_cast<size_t>(p - text.data()), c.digits) << "\"" << c.text << "\"";
    }
}

// ---- LeadingNumber ----

TEST(LeadingNumber, Table) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Reading stops at the first byte that does not belong to the number, so "40/7200" gives 40,
    // and a text without a leading number gives 0, the same as "0" does. Numbers outside 32 bits
    // are held at the nearest limit instead of wrapping.
    const Case cases[] = {
        {"1850", 1850}, {"  1850", 1850}, {"-5", -5},        {"+5", 5},       {"300+5", 300},
        {"?", 0},       {"-", 0},         {"", 0},           {"12abc", 12},   {"abc12", 0},
        {"- 5", 0},     {"(1850)", 0},    {"40/7200", 40},   {"0", 0},        {"UNR", 0},
        {"99999999999", INT32_MAX},       {"-99999999999", INT32_MIN},       {"2147483647", INT32_MAX},
    };
    for (const Case& c : cases) {
        ExactText text(c.text);
        EXPECT_EQ(LeadingNumber(text.data()), c.expected) << "\"" << c.text << "\"";
    }
    EXPECT_EQ(LeadingNumber(nullptr), 0);
}

// ---- UpperCaseText and LowerCaseText ----

TEST(CaseText, OnlyTheAsciiLettersChange) {
    std::string all;
    // Starts at 1, because a NUL would end the text early. Byte c therefore stands at offset c -
    // 1, which the checks below rely on.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    ExactText upper(all);
    ExactText lower(all);
    UpperCaseText(upper.data());
    LowerCaseText(lower.data());
    for (int c = 1; c < 256; ++c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // not equal the expected numbers.
        const unsigned char u = static_cast<unsigned char>(upper.at(static_cast<size_t>(c - 1))[0]);
        const unsigned char l = static_cast<unsigned char>(lower.at(static_cast<size_t>(c - 1))[0]);
        const int expectedUpper = (c >= 'a' && c <= 'z') ? c - 32 : c;
        const int expectedLower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        EXPECT_EQ(u, expectedUpper) << "byte " << c;
        EXPECT_EQ(l, expectedLower) << "byte " << c;
    }
}

// Folding eight bytes at once gives FoldByte's byte for every byte value
// in every place of the word, whatever its neighbours are.
TEST(FoldLetters8, EachByteAsFoldByteFoldsIt) {
    // Values at the edges of the letter ranges and of the 7-bit range, where a carry or borrow
    // between the bytes of the word would be most likely to show. 0xC1 is 'A' with the top bit set
    // and must not fold.
    const unsigned char neighbours[] = {0x00, 'A', 'z', '@', '[', 0x7F, 0x80, 0xC1, 0xFF};
    for (unsigned char around : neighbours) {
        for (size_t place = 0; place < 8; ++place) {
            for (int c = 0; c < 256; ++c) {
                unsigned char bytes[8];
                // The neighbours count up from the chosen value and wrap within a byte, so 0xFF is
                // followed by 0x00.
                for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(around + i);
                bytes[place] = static_cast<unsigned char>(c);
                uint64_t word;
                // Copied in and out with memcpy, which needs no alignment. Both copies use the
                // machine's own byte order, so out[i] corresponds to bytes[i] on any machine.
                std::memcpy(&word, bytes, sizeof word);
                const uint64_t folded = FoldLetters8(word);
                unsigned char out[8];
                std::memcpy(out, &folded, sizeof out);
                // All eight bytes are checked and not just the one being varied, so that a spill
                // into a neighbour is caught as well.
                for (size_t i = 0; i < 8; ++i) {
                    ASSERT_EQ(out[i], FoldByte(bytes[i]))
                        << "byte " << c << " in place " << place << " next to " << int{around};
                }
            }
        }
    }
}

TEST(CaseText, StopsAtTheNul) {
    char text[] = "ab\0cd";
    UpperCaseText(text);
    // The length is given explicitly, so the comparison goes past the inner NUL and shows "cd"
    // unchanged.
    EXPECT_EQ(std::string(text, 5), std::string("AB\0cd", 5));
    LowerCaseText(text);
    EXPECT_EQ(std::string(text, 5), std::string("ab\0cd", 5));
}

// ---- ReplaceExtension ----

struct ExtensionCase {
    const char* path;
    // Counts the whole field with its NUL, so a field of 12 holds at most 11 characters.
    size_t fieldSize;
    const char* extension;
    const char* expected;
};

TEST(ReplaceExtension, Table) {
    // Only a dot after the last path separator starts an extension, so the one in "anna.rossi"
    // stays and ".LST" is added at the end. With several dots the last one counts. When room runs
    // short the extension is cut, not the name: ten letters in a field of 12 leave room for just
    // the dot.
    const ExtensionCase cases[] = {
        {"MyGames.pgn", 256, ".LST", "MyGames.LST"},
        {"c:\\games.old\\my.pgn", 256, ".LST", "c:\\games.old\\my.LST"},
        {"c:\\users\\anna.rossi\\games", 256, ".LST", "c:\\users\\anna.rossi\\games.LST"},
        {"/home/anna.rossi/games", 256, ".LST", "/home/anna.rossi/games.LST"},
        {"d:dir.x\\file", 256, ".prf", "d:dir.x\\file.prf"},
        {"c:my.pgn", 256, ".LST", "c:my.LST"},
        {"c:\\eudora\\prefs", 256, ".prf", "c:\\eudora\\prefs.prf"},
        {"games", 256, ".prf", "games.prf"},
        {"games.lst", 256, ".LST", "games.LST"},
        {"games.LST", 256, ".LS", "games.LS"},
        {"archive.tar.gz", 256, ".LST", "archive.tar.LST"},
        {".pgn", 256, ".LST", ".LST"},
        {"c:\\dir.d\\", 256, ".LST", "c:\\dir.d\\.LST"},
        {"", 256, ".LST", ".LST"},
        // Bounded by the field: at most fieldSize - 1 characters.
        {"abcdefghij", 12, ".LST", "abcdefghij."},
        {"abcdefghij", 11, ".LST", "abcdefghij"},
        {"abcdefgh.pgn", 12, ".LST", "abcdefgh.LS"},
        {"abc.pgn", 8, ".LST", "abc.LST"},
    };
    for (const ExtensionCase& c : cases) {
        // The field, then guard bytes that must stay as they are.
        std::vector<char> buffer(c.fieldSize + 16, '~');
        std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.fieldSize), '\0');
        // The path is cut to the field before the call: "abcdefgh.pgn" goes into a field of 12 as
        // "abcdefgh.pg". The last byte keeps the NUL filled in above.
        std::memcpy(buffer.data(), c.path, std::min(std::strlen(c.path), c.fieldSize - 1));
        ReplaceExtension(buffer.data(), c.fieldSize, c.extension);
        EXPECT_STREQ(buffer.data(), c.expected) << c.path << " in " << c.fieldSize;
        for (size_t i = c.fieldSize; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '~') << c.path << ": wrote past the field at " << i;
        }
    }
}

// 255 characters and the NUL leave no room at all, so the extension is dropped entirely and the
// name is not shortened to fit it.
TEST(ReplaceExtension, FullFieldWithoutDotStaysWhole) {
    char field[256];
    std::memset(field, 'p', sizeof field - 1);
    field[255] = '\0';
    ReplaceExtension(field, ".LST");
    EXPECT_EQ(std::string(field), std::string(255, 'p'));
}

// The two arrays sit side by side in one struct, so a search for the NUL that ran out of the field
// would go on into the guard, and a write there would show.
TEST(ReplaceExtension, FieldWithoutNulIsCutInsideIt) {
    struct {
        char field[16];
        char guard[8];
    } block;
    std::memset(block.field, 'q', sizeof block.field);  // no NUL anywhere in the field
    std::memset(block.guard, '~', sizeof block.guard);
    ReplaceExtension(block.field, ".LST");
    // The sixteenth 'q' gives way to a NUL, so the field is a proper text afterwards even though
    // it was not one before.
    EXPECT_EQ(std::string(block.field), std::string(15, 'q'));
    EXPECT_EQ(std::string(block.guard, sizeof block.guard), std::string(8, '~'));
}

// ---- FileNamePart and DirectoryPart ----

TEST(PathParts, Table) {
    struct Case {
        const char* path;
        const char* name;
        const char* directory;
    };
    // The directory keeps its closing separator, so directory and name put together give the path
    // again. A drive's colon separates too: "c:IN.MBX" splits into "c:" and "IN.MBX".
    const Case cases[] = {
        {"c:\\eudora\\IN.MBX", "IN.MBX", "c:\\eudora\\"},
        {"IN.MBX", "IN.MBX", ""},
        {"c:IN.MBX", "IN.MBX", "c:"},
        {"c:\\", "", "c:\\"},
        {"c:\\eudora\\", "", "c:\\eudora\\"},
        {"\\\\server\\share\\in.mbx", "in.mbx", "\\\\server\\share\\"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        ExactText path(c.path);
        EXPECT_STREQ(FileNamePart(path.data()), c.name) << c.path;
        EXPECT_STREQ(DirectoryPart(path.data()), c.directory) << c.path;
    }
}

TEST(PathParts, LongPathsAreCutToTheBuffer) {
    ExactText name(std::string(300, 'n'));
    EXPECT_EQ(std::string(FileNamePart(name.data())), std::string(255, 'n'));
    ExactText directory(std::string(300, 'd') + "\\x");
    // The cut takes the closing separator with it, so for a path this long the two parts no longer
    // join up to the original.
    EXPECT_EQ(std::string(DirectoryPart(directory.data())), std::string(255, 'd'));
    // The limit applies to the part returned and not to the path read: the name is found even
    // though it starts beyond offset 300.
    EXPECT_STREQ(FileNamePart(directory.data()), "x");
}

// ---- FileExists ----

TEST(FileExists, FilesAndDirectoriesExistMissingOnesDoNot) {
    TempDir dir;
    const std::string file = dir.File("IN.MBX");
    WriteFileBytes(file, "x");
    EXPECT_EQ(FileExists(file.c_str()), 1);
    // Directories count as existing, so a result of 1 does not mean that the path can be read as a
    // file.
    EXPECT_EQ(FileExists(dir.path().c_str()), 1);
    EXPECT_EQ(FileExists("/"), 1);
    EXPECT_EQ(FileExists(dir.File("missing.mbx").c_str()), 0);
    // A missing parent directory gives the same plain 0 as a missing file.
    EXPECT_EQ(FileExists(dir.File("missing/IN.MBX").c_str()), 0);
    EXPECT_EQ(FileExists(""), 0);
    EXPECT_EQ(FileExists(nullptr), 0);
}

// ---- bounded copies ----

TEST(CopyText, NeverPastTheBuffer) {
    char buffer[8];
    std::memset(buffer, '~', sizeof buffer);
    // Size 5 leaves four characters and the NUL in bytes 0 to 4, so byte 5 is the first one that
    // must keep its '~'.
    CopyText(buffer, 5, "abcdefgh");
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], '~');
    // The formatted text would be "12-xyz"; it is cut after four characters in the same way as a
    // plain copy.
    FormatText(buffer, 5, "%d-%s", 12, "xyz");
    EXPECT_STREQ(buffer, "12-x");
    EXPECT_EQ(buffer[5], '~');
}

}  // namespace
