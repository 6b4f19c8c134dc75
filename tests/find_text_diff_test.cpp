// FindText against FindTextPlain: the fast search, with a pattern's text and
// with a prepared pattern, must give the plain one's answer for every text,
// pattern, start, bound and direction. The texts live
// in malloc'd buffers of their exact size (the bytes and the NUL), so that
// AddressSanitizer catches any read past the text's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/text.h"

#include "exact_text.h"

namespace {

const char* const LANDMARKS[] = {
    "subject:", "Return-path:", "Received:", "\r\nFrom ", " From ", "\r\n\r\n", "[Result",
    "content-type:", "content-type: text/plain", "[White ", "[WhiteElo", "[Black ", "[BlackElo",
    "[TimeControl", "[Date", "[Event", " vs. ", "received:", "from ", "Wild", "Bughouse",
    "Bullet", "Blitz", "Standard", "Glicko", "Lightning", "1-0", "0-1", "1/2", "Draw",
    "Adjourned", "Aborted", "abort", "}", "{", "\n", "\r", "\"", "]", "*", "FICS",
};
constexpr size_t LANDMARK_COUNT = sizeof LANDMARKS / sizeof LANDMARKS[0];

// Offsets where the forward search changes chunk, and around them.
const size_t CHUNK_EDGES[] = {64, 192, 448, 960};

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }
    bool OneIn(size_t n) { return Below(n) == 0; }

    // A text of mixed bytes: fully random bytes, mail-like letters and line
    // ends, NULs now and then, and landmarks in changing letter case.
    std::string Text() {
        size_t length;
        switch (Below(10)) {
            case 0: length = Below(4); break;
            case 1: case 2: case 3: case 4: length = Below(64); break;
            case 5: case 6: case 7: length = Below(400); break;
            case 8: length = 400 + Below(1600); break;
            default: length = 1000 + Below(8000); break;
        }
        const int flavour = static_cast<int>(Below(4));
        std::string text;
        text.reserve(length + 32);
        while (text.size() < length) {
            size_t roll = Below(100);
            if (roll < 4) {
                text += MixCase(LANDMARKS[Below(LANDMARK_COUNT)]);
            } else if (flavour == 0 || roll < 10) {
                text += static_cast<char>(Below(256));
            } else if (roll < 12 && flavour != 3) {
                text += '\0';
            } else {
                static const char MAIL_BYTES[] = "abcdefghSUBJECTsubject:rR\r\n\r\n  []\"-01/2{}eE.";
                text += MAIL_BYTES[Below(sizeof MAIL_BYTES - 1)];
            }
        }
        text.resize(length);
        return text;
    }

    // A pattern: a landmark, a piece of the text, random bytes, or empty.
    std::string Pattern(const std::string& text) {
        size_t roll = Below(20);
        if (roll < 8) return MixCase(LANDMARKS[Below(LANDMARK_COUNT)]);
        if (roll < 16 && !text.empty()) {
            size_t from = Below(text.size());
            std::string piece = text.substr(from, 1 + Below(12));
            piece = piece.substr(0, std::strlen(piece.c_str()));  // up to a NUL
            if (OneIn(2)) piece = MixCase(piece);
            return piece;
        }
        if (roll < 19) {
            std::string bytes;
            size_t n = 1 + Below(4);
            for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(1 + Below(255));
            return bytes;
        }
        return std::string();
    }

    std::string MixCase(const std::string& text) {
        std::string out = text;
        for (char& c : out) {
            if (OneIn(3)) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            }
        }
        return out;
    }

    // An offset near `around`, inside [low, high].
    size_t Near(size_t around, size_t low, size_t high) {
        long long value = static_cast<long long>(around) + static_cast<long long>(Below(41)) - 20;
        if (value < static_cast<long long>(low)) value = static_cast<long long>(low);
        if (value > static_cast<long long>(high)) value = static_cast<long long>(high);
        return static_cast<size_t>(value);
    }

private:
    std::mt19937 rng_;
};

std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

long long OffsetOf(const char* result, const ExactText& text) {
    return result == nullptr ? -1 : static_cast<long long>(result - text.at(0));
}

// One call of each search: the fast one with the pattern's text and with
// the pattern prepared, and the plain one; a difference fails the test with
// the case.
bool SameAnswer(const ExactText& text, const std::string& textBytes, const std::string& pattern,
                size_t start, int32_t direction, const char* bound) {
    const char* fast = FindText(static_cast<const char*>(text.at(start)), pattern.c_str(),
                                direction, bound);
    const PreparedPattern prepared(pattern.c_str());
    const char* fastPrepared = FindText(static_cast<const char*>(text.at(start)), prepared, direction, bound);
    const char* plain = FindTextPlain(text.at(start), pattern.c_str(), direction, bound);
    // The searches that know the text to hold no NUL up to their bound,
    // where that holds: the first match, and every match in one pass against
    // the plain search made again one byte after each match it found.
    const bool noNulToBound = direction == SEARCH_FORWARD && bound != nullptr && bound >= text.at(start) &&
                              bound <= text.at(text.size()) &&
                              std::memchr(text.at(start), '\0', static_cast<size_t>(bound - text.at(start))) == nullptr;
    const char* within = plain;
    if (noNulToBound) within = FindTextWithin(static_cast<const char*>(text.at(start)), prepared, bound);
    // The backward search that is told how far the text is readable: to
    // the end of its buffer (the NUL included), and to a few bytes after
    // start only, so that the starts just before that end, tried one by one,
    // find the matches that run on past it.
    const char* backWithin = plain;
    if (direction == SEARCH_BACKWARD && bound != nullptr) {
        const char* near = text.at(std::min(text.size() + 1, start + 1 + start % 5));
        for (const char* readableEnd : {static_cast<const char*>(text.at(text.size() + 1)), near}) {
            const char* found = FindTextBackwardWithin(static_cast<const char*>(text.at(start)), prepared, bound,
                                                       readableEnd);
            if (found != plain) backWithin = found;
        }
    }
    bool everyMatch = true;
    if (noNulToBound && !pattern.empty()) {
        std::vector<const char*> walked, searched;
        ForEachMatchWithin(static_cast<const char*>(text.at(start)), prepared, bound,
                           [](void* list, const char* match) {
                               static_cast<std::vector<const char*>*>(list)->push_back(match);
                               return true;
                           },
                           &walked);
        for (const char* from = text.at(start); from < bound;) {
            const char* after = FindTextPlain(from, pattern.c_str(), SEARCH_FORWARD, bound);
            if (after == nullptr) break;
            searched.push_back(after - pattern.size());
            from = after - pattern.size() + 1;
        }
        everyMatch = walked == searched;
    }
    if (fast == plain && fastPrepared == plain && within == plain && backWithin == plain && everyMatch) return true;
    ADD_FAILURE() << "text (" << textBytes.size() << " bytes) \"" << Printable(textBytes.substr(0, 400))
                  << "\"\npattern \"" << Printable(pattern) << "\" start " << start << " direction "
                  << direction << " bound "
                  << (bound == nullptr ? std::string("null") : std::to_string(bound - text.at(0)))
                  << "\nfast " << OffsetOf(fast, text) << " prepared " << OffsetOf(fastPrepared, text)
                  << " within " << OffsetOf(within, text) << " backward within " << OffsetOf(backWithin, text)
                  << " plain " << OffsetOf(plain, text) << (everyMatch ? "" : "; the matches in one pass differ");
    return false;
}

TEST(FindTextDifferential, AgreesWithPlainSearchOnRandomCases) {
    Generator gen(20240611u);
    const int TEXTS = 20000;
    int failures = 0;
    long long calls = 0;
    for (int t = 0; t < TEXTS && failures < 5; ++t) {
        const std::string bytes = gen.Text();
        const ExactText text(bytes);
        const size_t end = text.size();  // offset of the closing NUL
        for (int k = 0; k < 15 && failures < 5; ++k) {
            std::string pattern = gen.Pattern(bytes);
            // Now and then plant the pattern where the bound will cut it.
            size_t start = gen.Below(end + 1);
            if (gen.OneIn(8)) start = gen.Near(CHUNK_EDGES[gen.Below(4)], 0, end);

            const char* one_past = text.at(end) + 1;  // just past the buffer
            for (int direction : {SEARCH_FORWARD, SEARCH_BACKWARD}) {
                std::vector<const char*> bounds;
                if (direction == SEARCH_FORWARD) {
                    bounds.push_back(nullptr);
                    bounds.push_back(text.at(start));                        // at the start
                    if (start > 0) bounds.push_back(text.at(gen.Below(start)));  // before it
                    bounds.push_back(text.at(start + gen.Below(end - start + 1)));  // after it
                    bounds.push_back(text.at(gen.Near(start + pattern.size(), start, end)));
                    bounds.push_back(text.at(end));
                    bounds.push_back(one_past);
                } else {
                    bounds.push_back(text.at(start));
                    bounds.push_back(text.at(gen.Below(start + 1)));  // at or before the start
                    bounds.push_back(text.at(0));
                    bounds.push_back(text.at(gen.Near(start > 20 ? start - 20 : 0, 0, start)));
                    if (start < end) bounds.push_back(text.at(start + 1 + gen.Below(end - start)));
                    bounds.push_back(nullptr);
                }
                for (const char* bound : bounds) {
                    ++calls;
                    if (!SameAnswer(text, bytes, pattern, start, direction, bound)) ++failures;
                }
            }
            for (int direction : {0, 3, -1}) {
                ++calls;
                if (!SameAnswer(text, bytes, pattern, start, direction, nullptr)) ++failures;
                if (!SameAnswer(text, bytes, pattern, start, direction, text.at(0))) ++failures;
            }
        }
    }
    EXPECT_GT(calls, 300000) << calls;
}

// Matches placed across the bound, across the forward chunk edges and right
// before the text's end, in texts where the first byte of the pattern is
// everywhere.
TEST(FindTextDifferential, AgreesAtBoundsChunkEdgesAndTextEnd) {
    Generator gen(7u);
    int failures = 0;
    for (size_t li = 0; li < LANDMARK_COUNT && failures < 5; ++li) {
        const std::string landmark = LANDMARKS[li];
        for (size_t edge : {CHUNK_EDGES[0], CHUNK_EDGES[1]}) {
            for (size_t shift = 0; shift < landmark.size() + 18 && failures < 5; ++shift) {
                const size_t matchAt = edge - shift;
                // Filler made of the landmark's own bytes but never the
                // landmark itself: many filter hits, one real match.
                std::string bytes(edge + 40, landmark[0]);
                for (size_t i = 0; i < bytes.size(); ++i) {
                    if (gen.OneIn(3)) bytes[i] = landmark[gen.Below(landmark.size())];
                }
                bytes.replace(matchAt, landmark.size(), gen.MixCase(landmark));
                for (int cut = 0; cut < 3; ++cut) {
                    std::string body = bytes;
                    if (cut == 1) body.resize(matchAt + landmark.size());      // match ends the text
                    if (cut == 2) body.resize(matchAt + landmark.size() - 1);  // text ends inside it
                    const ExactText text(body);
                    const size_t end = text.size();
                    for (size_t start : {size_t{0}, matchAt > 100 ? matchAt - 100 : 0, matchAt,
                                         end > 0 ? end - 1 : 0, end}) {
                        if (start > end) continue;
                        const char* forwardBounds[] = {nullptr, text.at(matchAt), text.at(matchAt + 1),
                                                       text.at(std::min(end, matchAt + 2)), text.at(end)};
                        for (const char* bound : forwardBounds) {
                            if (!SameAnswer(text, body, landmark, start, SEARCH_FORWARD, bound)) ++failures;
                        }
                        const char* backwardBounds[] = {text.at(0), text.at(std::min(start, matchAt)),
                                                        text.at(start)};
                        for (const char* bound : backwardBounds) {
                            if (!SameAnswer(text, body, landmark, start, SEARCH_BACKWARD, bound)) ++failures;
                        }
                    }
                }
            }
        }
    }
}

// Patterns longer than the part the search folds ahead, and texts with NUL
// bytes between the bound and the start of a backward search.
TEST(FindTextDifferential, AgreesOnLongPatternsAndInnerNuls) {
    Generator gen(99u);
    int failures = 0;
    for (int round = 0; round < 300 && failures < 5; ++round) {
        std::string pattern;
        const size_t n = 250 + gen.Below(20);
        for (size_t i = 0; i < n; ++i) pattern += static_cast<char>('A' + gen.Below(3));
        std::string bytes;
        for (size_t i = 0; i < 1200; ++i) bytes += static_cast<char>('a' + gen.Below(3));
        const size_t at = gen.Below(bytes.size() - n);
        bytes.replace(at, n, gen.MixCase(pattern));
        if (gen.OneIn(2)) bytes[at + gen.Below(n)] = static_cast<char>(gen.OneIn(2) ? '\0' : 'x');
        if (gen.OneIn(2)) bytes[gen.Below(bytes.size())] = '\0';
        const ExactText text(bytes);
        const size_t start = gen.Below(text.size() + 1);
        if (!SameAnswer(text, bytes, pattern, start, SEARCH_FORWARD, nullptr)) ++failures;
        if (!SameAnswer(text, bytes, pattern, start, SEARCH_BACKWARD, text.at(0))) ++failures;
        if (!SameAnswer(text, bytes, pattern, start, SEARCH_BACKWARD, text.at(gen.Below(start + 1)))) ++failures;
    }
}

// Near misses: every pattern length up to 40 (past the 16 bytes compared
// eight at a time), each byte of the copy in the text spoilt in turn (the
// other letter case, which still matches; another letter; a NUL), the copy
// in the middle of a long text and in its last bytes, where fewer than 16
// bytes lie behind the match's start. The copy is the only place the
// pattern's filter bytes can pass, so every spoilt byte is compared.
TEST(FindTextDifferential, AgreesOnNearMissesOfEveryLength) {
    int failures = 0;
    for (size_t n = 1; n <= 40 && failures < 5; ++n) {
        std::string pattern;
        for (size_t i = 0; i < n; ++i) pattern += static_cast<char>('a' + (i * 7) % 26);
        for (size_t spoilt = 0; spoilt < n && failures < 5; ++spoilt) {
            for (char kind : {'C', 'x', '0'}) {
                std::string copy = pattern;
                char& c = copy[spoilt];
                c = kind == 'C' ? static_cast<char>(c - 32) : kind == 'x' ? (c == 'z' ? 'y' : 'z') : '\0';
                for (size_t behind : {size_t{200}, size_t{0}, size_t{3}, size_t{15}, size_t{16}}) {
                    const std::string bytes = std::string(300, '.') + copy + std::string(behind, '.');
                    const ExactText text(bytes);
                    const char* end = text.at(text.size());
                    if (!SameAnswer(text, bytes, pattern, 0, SEARCH_FORWARD, nullptr)) ++failures;
                    if (!SameAnswer(text, bytes, pattern, 0, SEARCH_FORWARD, end)) ++failures;
                    if (!SameAnswer(text, bytes, pattern, text.size() - 1, SEARCH_BACKWARD, text.at(0))) {
                        ++failures;
                    }
                }
            }
        }
    }
}

// The edge cases of the search contract, run against both searches.
struct EdgeCase {
    const char* name;
    const char* text;
    size_t textLength;  // bytes of the text, inner NULs included
    const char* pattern;
    int start;
    int bound;  // -1: no bound
    int32_t direction;
    int expected;  // offset of the result, -1: null
};

#define TEXT_OF(literal) literal, sizeof(literal) - 1

const EdgeCase EDGE_CASES[] = {
    {"subject found, result after the colon", TEXT_OF("Subject: Game 1\r\n"), "subject:", 0, -1,
     SEARCH_FORWARD, 8},
    {"letters fold both ways", TEXT_OF("xx SUBJECT: y"), "Subject:", 0, -1, SEARCH_FORWARD, 11},
    {"start holds the text's NUL", TEXT_OF("abc"), "c", 3, -1, SEARCH_FORWARD, -1},
    {"empty pattern at the NUL", TEXT_OF("abc"), "", 3, -1, SEARCH_FORWARD, -1},
    {"bound before the start", TEXT_OF("abcabc"), "abc", 3, 1, SEARCH_FORWARD, -1},
    {"bound at the start", TEXT_OF("abcabc"), "abc", 3, 3, SEARCH_FORWARD, -1},
    {"match begins one before the bound and ends after it", TEXT_OF("xxxabc"), "abc", 0, 4,
     SEARCH_FORWARD, 6},
    {"match begins exactly at the bound", TEXT_OF("xxxabc"), "abc", 0, 3, SEARCH_FORWARD, -1},
    {"backward match exactly at the bound", TEXT_OF("xxabcxx"), "abc", 5, 2, SEARCH_BACKWARD, 2},
    {"backward match at the start position runs past it", TEXT_OF("xxabcxx"), "abc", 2, 0,
     SEARCH_BACKWARD, 2},
    {"backward start before the bound", TEXT_OF("abcabc"), "abc", 1, 3, SEARCH_BACKWARD, -1},
    {"backward without a bound", TEXT_OF("abcabc"), "abc", 3, -1, SEARCH_BACKWARD, -1},
    {"empty pattern forward", TEXT_OF("abc"), "", 1, -1, SEARCH_FORWARD, 1},
    {"empty pattern backward", TEXT_OF("abc"), "", 1, 0, SEARCH_BACKWARD, 1},
    {"direction 0", TEXT_OF("abc"), "a", 0, -1, 0, -1},
    {"direction 3", TEXT_OF("abc"), "a", 0, 2, 3, -1},
    {"forward stops at an inner NUL", TEXT_OF("ab\0abc"), "abc", 0, -1, SEARCH_FORWARD, -1},
    {"a NUL in the compared range never matches", TEXT_OF("xab"), "abc", 0, -1, SEARCH_FORWARD, -1},
    {"backward passes over inner NULs", TEXT_OF("abc\0\0x"), "abc", 5, 0, SEARCH_BACKWARD, 0},
    {"backward gives the rightmost match", TEXT_OF("abcabcab"), "abc", 7, 0, SEARCH_BACKWARD, 3},
    {"forward gives the leftmost match", TEXT_OF("xabcabc"), "ABC", 0, -1, SEARCH_FORWARD, 4},
    {"high bytes compare only to themselves", TEXT_OF("\xC4\xE4"), "\xE4", 0, -1, SEARCH_FORWARD, 2},
    {"punctuation does not fold", TEXT_OF("{[@`"), "`", 0, -1, SEARCH_FORWARD, 4},
    {"a bracket is not a brace", TEXT_OF("{{["), "[", 0, -1, SEARCH_FORWARD, 3},
};

TEST(FindTextEdgeCases, BothSearchesFollowTheContract) {
    for (const EdgeCase& c : EDGE_CASES) {
        const ExactText text(std::string(c.text, c.textLength));
        const char* bound = c.bound < 0 ? nullptr : text.at(static_cast<size_t>(c.bound));
        const char* fast = FindText(static_cast<const char*>(text.at(static_cast<size_t>(c.start))),
                                    c.pattern, c.direction, bound);
        const char* prepared = FindText(static_cast<const char*>(text.at(static_cast<size_t>(c.start))),
                                        PreparedPattern(c.pattern), c.direction, bound);
        const char* plain = FindTextPlain(text.at(static_cast<size_t>(c.start)), c.pattern,
                                          c.direction, bound);
        EXPECT_EQ(OffsetOf(fast, text), c.expected) << "fast search: " << c.name;
        EXPECT_EQ(OffsetOf(prepared, text), c.expected) << "prepared pattern: " << c.name;
        EXPECT_EQ(OffsetOf(plain, text), c.expected) << "plain search: " << c.name;
    }
}

}  // namespace
