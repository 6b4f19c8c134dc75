// The vector forms of the 32-bit build may keep vectors on the stack, where
// the compiler expects sixteen-byte alignment, and a caller from the system
// (a window procedure's, a thread's start) may leave the stack aligned to
// four bytes only. Each search runs here on a stack four bytes off that
// alignment and must give its usual answers: a form that did not realign its
// stack on entry would fault at its first aligned access to it.
#include <gtest/gtest.h>

#include <string>

#include "engine/scan.h"
#include "engine/text.h"
#include "engine/word_search.h"

namespace {

// Calls run(argument) with the stack pointer four bytes off the alignment
// that the compiler assumes on entry to a function.
void CallOnMisalignedStack(void (*run)(void*), void* argument) {
    __asm__ __volatile__(
        "movl %%esp, %%ebx\n\t"
        "andl $-16, %%esp\n\t"
        "subl $8, %%esp\n\t"
        "pushl %1\n\t"
        "call *%0\n\t"
        "movl %%ebx, %%esp\n\t"
        :
        : "r"(run), "r"(argument)
        : "eax", "ebx", "ecx", "edx", "memory", "cc");
}

struct Searches {
    std::string text;
    const char* subject = nullptr;      // FindText forward
    const char* lastFrom = nullptr;     // FindText backward
    const char* firstNul = nullptr;     // FindByte
    int kind = -2;                      // WordSearch
    std::string blanked;                // ReplaceByte
};

void RunSearches(void* argument) {
    Searches& s = *static_cast<Searches*>(argument);
    const char* text = s.text.c_str();
    s.subject = FindText(text, "subject:", SEARCH_FORWARD, nullptr);
    s.lastFrom = FindText(text + s.text.size() - 1, "\r\nFrom ", SEARCH_BACKWARD, text);
    s.firstNul = FindByte(text, s.text.size() + 1, '\0');
    const WordSearch kinds(GAME_KINDS, GAME_KIND_COUNT);
    s.kind = kinds.FirstWordInside(text, text + s.text.size());
    s.blanked = s.text;
    ReplaceByte(&s.blanked[0], s.blanked.size(), 'x', ' ');
}

TEST(StackAlignment, SearchesGiveTheirAnswersOnAStackAlignedToFourBytes) {
    std::string mail = "From a@b Mon Jan  5 09:05:00 1998\r\nSubject: rated blitz game\r\n\r\n";
    std::string text;
    for (int i = 0; i < 40; ++i) text += mail + std::string(static_cast<size_t>(i), 'x');
    text += "\r\nFrom end\r\nSUBJECT: a Lightning game";

    Searches expected;
    expected.text = text;
    RunSearches(&expected);
    Searches misaligned;
    misaligned.text = text;
    CallOnMisalignedStack(RunSearches, &misaligned);

    const char* base = expected.text.c_str();
    EXPECT_EQ(expected.subject - base, FindTextPlain(base, "subject:", SEARCH_FORWARD, nullptr) - base);
    EXPECT_EQ(misaligned.subject - misaligned.text.c_str(), expected.subject - base);
    EXPECT_EQ(misaligned.lastFrom - misaligned.text.c_str(), expected.lastFrom - base);
    EXPECT_EQ(misaligned.firstNul - misaligned.text.c_str(), static_cast<long>(text.size()));
    EXPECT_EQ(misaligned.kind, 3);  // "Blitz" comes before "Lightning" in the table
    EXPECT_EQ(misaligned.blanked, expected.blanked);
    EXPECT_EQ(expected.blanked.find('x'), std::string::npos);
}

}  // namespace
