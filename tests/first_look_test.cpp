// The normalisation's first look, which finds where the mail forms that the
// pass may change can lie: each form is found wherever it lies in the text
// (across the borders of the 16- and 32-byte blocks of the vector forms),
// nothing that only resembles one stops it, and the look on threads gives
// one thread's answer. The 32-bit test program runs these with each set of
// vector forms too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/mail_normalise.h"

namespace {

// The first look stops at each of the forms, wherever it lies in the text,
// and at nothing that only resembles one.
TEST(FirstLook, FindsEachFormAnywhere) {
    const struct {
        const char* text;
        bool found;
    } rows[] = {
        {"=?utf-8?q?a?=", true},
        {"=?utf-8?q?a", false},
        {"Content-Transfer-Encoding: base64", true},
        {"CONTENT-TRANSFER-ENCODING:\r\n quoted-printable", true},
        {"Content-Transfer-Encoding: (old) base64", true},
        {"Content-Transfer-Encoding: 7bit", false},
        {"Content-Transfer-Encoding: 8BIT", false},
        {"Content-Transfer-Encoding: binary", false},
        {"Content-Type: multipart/mixed", true},
        {"Content-Type: MULTIPART/x", true},
        {"multipart / mixed", false},
        // The pass reads the type without the bare CRs among its bytes.
        {"Content-Type: multipa\r\rrt/mixed", true},
        {"Content-Type: multipart\r/mixed", true},
        {"Content-Type: \rMultipart\r\r/x", true},
        {"multipart \r/mixed", false},
        {"multipar\r/mixed", false},
        {"\r/x", false},
        {"X-Mozilla-Status: 0009", true},
        {"x-mozilla-status:0008", true},
        {"X-Mozilla-Status: 00\r09", true},
        {"X-Mozilla-Status: 0001", false},
        {"X-Mozilla-Status2: 00000008", false},
        {"text/plain status: 0008 encoding: base64", false},
    };
    for (const auto& row : rows) {
        for (size_t lead : {0u, 1u, 15u, 16u, 31u, 32u, 33u, 100u}) {
            for (size_t trail : {0u, 1u, 40u}) {
                const std::string text = std::string(lead, 'x') + row.text + std::string(trail, 'y');
                EXPECT_EQ(MayHoldMailForms(text.data(), static_cast<uint32_t>(text.size())), row.found)
                    << row.text << " after " << lead << " bytes, " << trail << " after it";
            }
        }
    }
}

// Two forms in one text: the look gives the first, wherever the two lie in
// the blocks of pairs that the vector forms test together (the second in
// the same block of 32, in the next one, or further), and wherever the text
// ends after them. The answer with the second form there is the answer
// without it.
TEST(FirstLook, GivesTheFirstOfTwoForms) {
    const char* const forms[] = {"=?utf-8?q?a?=", "multipart/mixed", "X-Mozilla-Status: 0009"};
    for (size_t lead = 0; lead < 70; ++lead) {
        for (size_t gap : {0u, 1u, 5u, 17u, 31u, 40u, 64u, 90u}) {
            for (const char* first : forms) {
                for (const char* second : forms) {
                    const std::string before = std::string(lead, 'x') + first + std::string(gap, 'y');
                    const std::string alone = before + std::string(std::strlen(second), 'z');
                    const std::string both = before + second;
                    const char* expected = FirstMailForm(alone.data(), alone.data(), alone.data() + alone.size(), 1);
                    const char* found = FirstMailForm(both.data(), both.data(), both.data() + both.size(), 1);
                    ASSERT_NE(expected, nullptr);
                    EXPECT_EQ(found - both.data(), expected - alone.data())
                        << first << " after " << lead << " bytes, then " << second << " " << gap << " bytes on";
                }
            }
        }
    }
}

// On threads, in parts so small that forms and the pairs that resemble
// them sit on every border, the first look gives one thread's answer.
TEST(FirstLook, OnThreadsGivesOneThreadsAnswer) {
    const char* const pieces[] = {"=?utf-8?q?a?=", "Content-Transfer-Encoding: base64", "multipart/mixed",
                                  "X-Mozilla-Status: 0009", "X-Mozilla-Status: 0001", "encoding: 7bit",
                                  "status: 0008", "=?x"};
    for (size_t lead = 0; lead < 40; ++lead) {
        for (const char* piece : pieces) {
            std::string text = std::string(lead, 'x') + piece + std::string(lead % 7, 'y');
            text += "Content-Transfer-Encoding: 8bit " + std::string(30, 'z') + pieces[lead % 8];
            const char* begin = text.data();
            const char* end = begin + text.size();
            for (size_t from : {size_t{0}, lead / 2, lead}) {
                const char* expected = FirstMailForm(begin, begin + from, end, 1);
                for (size_t part : {size_t{1}, size_t{3}, size_t{16}, size_t{33}}) {
                    EXPECT_EQ(FirstMailForm(begin, begin + from, end, 3, part), expected)
                        << piece << " after " << lead << " bytes, from " << from << ", parts of " << part;
                }
            }
        }
    }
}

}  // namespace
