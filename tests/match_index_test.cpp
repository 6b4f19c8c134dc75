// The index of every landmark match against the plain search: from every
// start position of a table of texts, before and after blanking, with parts
// and groups so small that matches sit on their borders, built on one
// thread and on several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/landmarks.h"
#include "engine/match_index.h"
#include "engine/text.h"

namespace {

const char* const PATTERNS[] = {"Return-path:", "Received:", "subject:", "\r\n\r\n"};
constexpr size_t PATTERN_COUNT = 4;

// A text as the scan holds it: no NUL before its end, two behind it.
struct HeldText {
    std::vector<char> bytes;
    explicit HeldText(const std::string& text) : bytes(text.begin(), text.end()) {
        bytes.push_back('\0');
        bytes.push_back('\0');
    }
    char* begin() { return bytes.data(); }
    char* end() { return bytes.data() + bytes.size() - 2; }
};

struct Built {
    MatchIndex indexes[PATTERN_COUNT];
    PreparedPattern patterns[PATTERN_COUNT];
    Built(HeldText& text, unsigned threads, MatchIndexShape shape, size_t budget = MATCH_INDEX_BUDGET) {
        MatchIndex* pointers[PATTERN_COUNT];
        const PreparedPattern* prepared[PATTERN_COUNT];
        for (size_t k = 0; k < PATTERN_COUNT; ++k) {
            patterns[k] = PreparedPattern(PATTERNS[k]);
            pointers[k] = &indexes[k];
            prepared[k] = &patterns[k];
        }
        BuildMatchIndexes(pointers, prepared, PATTERN_COUNT, text.begin(), text.end(), threads, budget, shape);
    }
};

// Every start of the text, and its end, answers as the plain search does.
void ExpectPlainAnswers(Built& built, HeldText& text, const std::string& what) {
    for (size_t k = 0; k < PATTERN_COUNT; ++k) {
        ASSERT_TRUE(built.indexes[k].Ready()) << what;
        const size_t length = built.patterns[k].length;
        // Forward, as the scan mostly goes, then backward, so that the
        // remembered answers are tried from both sides.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i <= static_cast<size_t>(text.end() - text.begin()); ++i) {
                char* start = text.begin() + (pass == 0 ? i : static_cast<size_t>(text.end() - text.begin()) - i);
                const char* after = FindTextPlain(start, PATTERNS[k], SEARCH_FORWARD, nullptr);
                const char* expected = after != nullptr ? after - length : nullptr;
                ASSERT_EQ(built.indexes[k].FirstFrom(start), expected)
                    << what << ", pattern " << k << ", from " << (start - text.begin());
            }
        }
    }
}

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

const std::string MAIL = "From x\r\nReturn-path: <a@b>\r\nReceived: from c\r\nReceived: from d\r\n"
                         "Subject: game\r\n\r\n[Event \"subject: x\"]\r\n\r\n1. e4 e5\r\n";

const std::string TEXTS[] = {
    "",
    "subject:",
    "xsubject:",
    "\r\n\r\n",
    "\r\n\r\n\r\n\r\n\r\n",              // overlapping matches
    "SUBJECT:subject:SuBjEcT:",          // one after another, any letter case
    "subjec",                            // a match cut off by the text's end
    "Received:Received:Return-path:Return-path",
    Repeat("ab\r\n\r\n", 9),
    Repeat(MAIL, 5),
    Repeat("x", 13) + "Return-path:" + Repeat("y", 29) + "subject:" + Repeat("\r\n", 7) + "Received:",
    Repeat("z", 200) + "subject:",       // one match far from the start, at the end
    // Near misses of the patterns that end with ':' (a byte off at each
    // place, the last two bytes standing) among matches in any letter case.
    "xubject:subjeXt:sUbjecT:subjecX:Receiwed:ReceiveD:Return-pat:ReturN-patH:Reteurn-path:d:h:t:",
};

const MatchIndexShape SHAPES[] = {{2, 4}, {3, 3}, {3, 6}, {15, 24}};

TEST(MatchIndex, AnswersAsThePlainSearchFromEveryStart) {
    for (const std::string& source : TEXTS) {
        for (const MatchIndexShape& shape : SHAPES) {
            for (unsigned threads : {1u, 3u}) {
                HeldText text(source);
                Built built(text, threads, shape);
                ExpectPlainAnswers(built, text, "text of " + std::to_string(source.size()) + " bytes, shape " +
                                                    std::to_string(shape.groupShift) + "/" +
                                                    std::to_string(shape.partShift));
            }
        }
    }
}

// Blanks written over matches (whole, their first or last byte, across a
// group or part border) drop exactly those, after answers were remembered
// on both sides of them.
TEST(MatchIndex, BlankingDropsOnlyTheMatchesItOverwrote) {
    struct Blank {
        size_t from, to;
    };
    const std::string source = Repeat(MAIL, 4);
    const Blank blanks[] = {{0, 1}, {10, 11}, {40, 41}, {88, 100}, {97, 98}, {130, 140}, {250, 300}, {301, 302}};
    for (const MatchIndexShape& shape : SHAPES) {
        HeldText text(source);
        Built built(text, 2, shape);
        for (const Blank& blank : blanks) {
            // Remembered answers around the range first.
            for (size_t k = 0; k < PATTERN_COUNT; ++k) {
                built.indexes[k].FirstFrom(text.begin() + blank.from / 2);
                built.indexes[k].FirstFrom(text.begin() + blank.from);
            }
            for (size_t i = blank.from; i < blank.to; ++i) text.begin()[i] = ' ';
            for (MatchIndex& index : built.indexes) {
                index.Overwritten(text.begin() + blank.from, text.begin() + blank.to);
            }
            ExpectPlainAnswers(built, text, "after blanking " + std::to_string(blank.from) + "-" +
                                                std::to_string(blank.to) + ", shape " +
                                                std::to_string(shape.groupShift) + "/" +
                                                std::to_string(shape.partShift));
        }
    }
}

// Look-ups that keep cursors of their own (one going forward, one backward,
// interleaved) answer as the plain search, and a cursor whose entry blanking
// dropped meanwhile does not give that entry again.
TEST(MatchIndex, LookUpsWithCursorsOfTheirOwn) {
    const std::string source = Repeat(MAIL, 4);
    for (const MatchIndexShape& shape : SHAPES) {
        HeldText text(source);
        Built built(text, 2, shape);
        const size_t size = source.size();
        auto expected = [&](size_t k, size_t from) -> const char* {
            const char* after = FindTextPlain(text.begin() + from, PATTERNS[k], SEARCH_FORWARD, nullptr);
            return after != nullptr ? after - built.patterns[k].length : nullptr;
        };
        for (size_t k = 0; k < PATTERN_COUNT; ++k) {
            MatchIndex::Cursor ahead, back;
            for (size_t i = 0; i <= size; ++i) {
                ASSERT_EQ(built.indexes[k].FirstFrom(text.begin() + i, ahead), expected(k, i))
                    << "pattern " << k << ", from " << i;
                ASSERT_EQ(built.indexes[k].FirstFrom(text.begin() + size - i, back), expected(k, size - i))
                    << "pattern " << k << ", from " << size - i;
            }
            // Every match in turn: a cursor rests on it, it is blanked, the
            // cursor's next look-up from the same start finds the one after.
            MatchIndex::Cursor cursor;
            for (const char* match = built.indexes[k].FirstFrom(text.begin(), cursor); match != nullptr;
                 match = built.indexes[k].FirstFrom(text.begin() + (match - text.begin()), cursor)) {
                const size_t at = static_cast<size_t>(match - text.begin());
                text.begin()[at] = ' ';
                built.indexes[k].Overwritten(text.begin() + at, text.begin() + at + 1);
                ASSERT_EQ(built.indexes[k].FirstFrom(text.begin() + at, cursor), expected(k, at))
                    << "pattern " << k << ", blanked at " << at;
            }
        }
    }
}

TEST(MatchIndex, PatternsBeyondTheBudgetHaveNoIndex) {
    HeldText text(Repeat("\r\n", 5000));
    Built built(text, 2, MatchIndexShape{4, 8}, 1000);
    EXPECT_FALSE(built.indexes[3].Ready()) << "4999 header ends do not fit in 1000 bytes";
    EXPECT_FALSE(built.indexes[3].Covers(text.begin()));
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(built.indexes[k].Ready()) << "no match of pattern " << k;
}

// The scan's landmarks answer alike with their index, with their text held
// (searched without a look for the NUL), with neither, and with the index of
// others (way 3 shares the index of way 0 and searches its text).
TEST(MatchIndex, LandmarksAnswerAlikeWithAndWithoutTheIndex) {
    const std::string source = Repeat(MAIL, 3) + "Return-path: z";
    HeldText texts[] = {HeldText(source), HeldText(source), HeldText(source)};
    ScanLandmarks landmarks[4];
    landmarks[0].IndexText(texts[0].begin(), texts[0].end(), 2, MatchIndexShape{3, 6});
    landmarks[1].HoldText(texts[1].begin(), texts[1].end());
    landmarks[3].HoldText(texts[0].begin(), texts[0].end());
    landmarks[3].ShareIndexes(landmarks[0]);
    for (size_t i = 0; i <= source.size(); ++i) {
        if (i == 150) {
            for (int way = 0; way < 3; ++way) {
                for (size_t j = 150; j < 170; ++j) texts[way].begin()[j] = ' ';
                landmarks[way].Overwritten(texts[way].begin() + 150, texts[way].begin() + 170);
            }
            landmarks[3].Overwritten(texts[0].begin() + 150, texts[0].begin() + 170);
        }
        for (size_t k = 0; k < PATTERN_COUNT; ++k) {
            long long answers[4];
            for (int way = 0; way < 4; ++way) {
                ScanLandmarks& l = landmarks[way];
                HeldText& text = texts[way == 3 ? 0 : way];
                LandmarkMemo* const memos[] = {&l.returnPath, &l.received, &l.subject, &l.headerEnd};
                char* after = memos[k]->Find(text.begin() + i);
                answers[way] = after == nullptr ? -1 : after - text.begin();
            }
            ASSERT_EQ(answers[0], answers[2]) << "pattern " << k << " from " << i;
            ASSERT_EQ(answers[1], answers[2]) << "pattern " << k << " from " << i;
            ASSERT_EQ(answers[3], answers[2]) << "pattern " << k << " from " << i;
        }
    }
}

// A search held to a limit answers as the plain search wherever the match
// begins before the limit, and otherwise answers null and says it was cut
// short; a limit at the text's end or past it is no limit. Each memo
// searches from every start in turn, so that a cut-short search is seen
// to leave nothing remembered for the later ones.
TEST(LandmarkLimit, AnswersBeforeTheLimitAndSaysWhereItCouldNot) {
    const std::string source = Repeat(MAIL, 2) + Repeat("y", 120) + "Return-path: z";
    HeldText text(source);
    const size_t size = source.size();
    for (size_t limit : {size_t{0}, size_t{1}, size_t{40}, size_t{95}, size_t{180}, size - 14, size - 13, size,
                         size + 5}) {
        for (size_t k = 0; k < PATTERN_COUNT; ++k) {
            ScanLandmarks landmarks;
            landmarks.HoldText(text.begin(), text.end());
            landmarks.Limit(text.begin() + limit);
            LandmarkMemo& memo = *landmarks.Each()[k];
            for (size_t i = 0; i <= size; ++i) {
                const bool before = memo.CutShort();
                const char* plain = FindTextPlain(text.begin() + i, PATTERNS[k], SEARCH_FORWARD, nullptr);
                const bool reachable =
                    plain != nullptr && static_cast<size_t>(plain - text.begin()) - memo.Pattern().length < limit;
                const char* after = memo.Find(text.begin() + i);
                const std::string what =
                    "limit " + std::to_string(limit) + ", pattern " + std::to_string(k) + ", from " + std::to_string(i);
                if (reachable || limit >= size || (plain == nullptr && i == size)) {
                    ASSERT_EQ(after, plain) << what;
                    ASSERT_EQ(memo.CutShort(), before) << what;
                } else {
                    ASSERT_EQ(after, nullptr) << what;
                    ASSERT_TRUE(memo.CutShort()) << what;
                }
                ASSERT_EQ(landmarks.CutShort() >> k & 1u, memo.CutShort() ? 1u : 0u) << what;
            }
        }
    }
}

// Landmarks indexed from a place on (the rare ones the split loop finds
// on its way) answer from the index there, and as before everywhere else;
// the others keep no index, and a limit no longer cuts the indexed ones
// short.
TEST(LandmarkLimit, LandmarksIndexedFromAPlaceOn) {
    const std::string source = Repeat(MAIL, 3) + Repeat("y", 70) + "Return-path: z";
    HeldText text(source), plainText(source);
    const size_t from = 61;
    ScanLandmarks landmarks, plain;
    landmarks.HoldText(text.begin(), text.end());
    plain.HoldText(plainText.begin(), plainText.end());
    const unsigned which = 1u << 0 | 1u << 3;  // Return-path and the empty line
    landmarks.IndexSome(which, text.begin() + from, text.end(), 2, MatchIndexShape{3, 6});
    for (size_t k = 0; k < PATTERN_COUNT; ++k) {
        EXPECT_EQ(landmarks.Each()[k]->Index().Ready(), (which >> k & 1u) != 0) << "pattern " << k;
    }
    ScanLandmarks limited;
    limited.HoldText(text.begin(), text.end());
    limited.ShareIndexes(landmarks);
    limited.Limit(text.begin() + from + 10);
    for (size_t i = 0; i <= source.size(); ++i) {
        for (size_t k = 0; k < PATTERN_COUNT; ++k) {
            const char* expected = plain.Each()[k]->Find(plainText.begin() + i);
            const long long want = expected == nullptr ? -1 : expected - plainText.begin();
            const char* got = landmarks.Each()[k]->Find(text.begin() + i);
            ASSERT_EQ(got == nullptr ? -1 : got - text.begin(), want) << "pattern " << k << " from " << i;
            if ((which >> k & 1u) != 0 && i >= from) {
                const char* shared = limited.Each()[k]->Find(text.begin() + i);
                ASSERT_EQ(shared == nullptr ? -1 : shared - text.begin(), want) << "pattern " << k << " from " << i;
            }
        }
    }
    EXPECT_EQ(limited.CutShort() & which, 0u) << "the indexed landmarks are answered past the limit";
}

// Landmarks indexed one after another share the budget: a landmark whose
// index fits the budget alone gets none after another's index took part
// of it, and its searches still answer as the plain search.
TEST(LandmarkLimit, IndexesBuiltOneAfterAnotherShareTheBudget) {
    const std::string source = Repeat(MAIL, 1500);
    const unsigned subject = 1u << 2, headerEnd = 1u << 3;
    auto fitsAlone = [&](size_t budget) {
        HeldText text(source);
        ScanLandmarks landmarks;
        landmarks.HoldText(text.begin(), text.end());
        landmarks.IndexSome(headerEnd, text.begin(), text.end(), 1, MatchIndexShape(), budget);
        return landmarks.headerEnd.Index().Ready();
    };
    // The least budget that the empty line's index fits alone.
    size_t low = 0, high = size_t{1} << 20;
    ASSERT_TRUE(fitsAlone(high));
    while (high - low > 2) {
        const size_t middle = (low + high) / 2;
        (fitsAlone(middle) ? high : low) = middle;
    }
    const size_t budget = high;

    HeldText text(source), plainText(source);
    ScanLandmarks landmarks, plain;
    landmarks.HoldText(text.begin(), text.end());
    plain.HoldText(plainText.begin(), plainText.end());
    landmarks.IndexSome(subject, text.begin(), text.end(), 1, MatchIndexShape(), budget);
    ASSERT_TRUE(landmarks.subject.Index().Ready()) << "there are as many subject lines as empty lines";
    EXPECT_GT(landmarks.subject.Index().EntryBytes(), 0u);
    landmarks.IndexSome(headerEnd, text.begin(), text.end(), 1, MatchIndexShape(), budget);
    EXPECT_FALSE(landmarks.headerEnd.Index().Ready()) << "what the subject's index holds is not given again";
    EXPECT_TRUE(landmarks.subject.Index().Ready());
    for (size_t i = 0; i <= source.size(); i += 7) {
        for (LandmarkMemo* memo : {&landmarks.subject, &landmarks.headerEnd}) {
            LandmarkMemo& other = memo == &landmarks.subject ? plain.subject : plain.headerEnd;
            const char* want = other.Find(plainText.begin() + i);
            const char* got = memo->Find(text.begin() + i);
            ASSERT_EQ(got == nullptr ? -1 : got - text.begin(), want == nullptr ? -1 : want - plainText.begin())
                << memo->Pattern().text << " from " << i;
        }
    }
}

}  // namespace
