// FindByte against memchr and ReplaceByte (alone and on threads) against a
// plain loop, on every length and alignment around the vector blocks (16
// and 64 bytes), with the byte nowhere, once, everywhere, and at random
// places. The bytes live in malloc'd blocks of exactly their length, so
// that the address sanitizer reports a read or write one byte past them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/text.h"

namespace {

// The bytes at the end of a malloc'd block, shift bytes after its start
// (which is 16-byte aligned on the native builds): the block ends exactly
// where the bytes end, whatever their alignment.
class ExactBytes {
public:
    ExactBytes(const std::string& bytes, size_t shift) : size_(bytes.size()) {
        raw_ = static_cast<char*>(std::malloc(size_ + shift + (size_ + shift == 0 ? 1 : 0)));
        data_ = raw_ + shift;
        if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
    }
    ~ExactBytes() { std::free(raw_); }
    ExactBytes(const ExactBytes&) = delete;
    ExactBytes& operator=(const ExactBytes&) = delete;

    char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    char* raw_;
    char* data_;
    size_t size_;
};

// Texts of every length up to 200 and a few long ones, with value placed in
// the ways that matter to a block-wise search.
std::vector<std::string> Texts(char value, std::mt19937& rng) {
    std::vector<std::string> texts;
    const char other = value == 'x' ? 'y' : 'x';
    for (size_t length : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{63},
                          size_t{64}, size_t{65}, size_t{127}, size_t{128}, size_t{129},
                          size_t{200}, size_t{4099}}) {
        texts.emplace_back(length, other);                         // nowhere
        texts.emplace_back(length, value);                         // everywhere
        for (size_t at : {size_t{0}, length / 2, length - 1, length - 16, length - 17}) {
            if (at >= length) continue;
            std::string one(length, other);
            one[at] = value;                                       // once
            texts.push_back(one);
        }
    }
    for (int round = 0; round < 400; ++round) {
        std::string random(rng() % 300, other);
        for (char& c : random) {
            const unsigned roll = rng() % 40;
            if (roll == 0) c = value;
            else if (roll < 20) c = static_cast<char>(rng() % 256);
        }
        texts.push_back(random);
    }
    return texts;
}

const char VALUES[] = {'\0', '\n', '\r', '[', ']', '\xFF', ' '};

TEST(FindByte, GivesWhatMemchrGives) {
    std::mt19937 rng(20240612);
    for (char value : VALUES) {
        for (const std::string& bytes : Texts(value, rng)) {
            for (size_t shift = 0; shift < 16; shift += 5) {
                const ExactBytes text(bytes, shift);
                for (size_t from = 0; from <= text.size() && from < 70; from += 1 + from / 8) {
                    const size_t count = text.size() - from;
                    const char* start = text.data() + from;
                    const void* expected = std::memchr(start, value, count);
                    ASSERT_EQ(static_cast<const void*>(FindByte(start, count, value)), expected)
                        << "byte " << static_cast<int>(static_cast<unsigned char>(value)) << " length "
                        << bytes.size() << " from " << from << " shift " << shift;
                }
            }
        }
    }
}

TEST(ReplaceByte, ReplacesEveryOneAndNothingElse) {
    std::mt19937 rng(7);
    for (char value : VALUES) {
        const char to = value == ' ' ? '\0' : ' ';
        for (const std::string& bytes : Texts(value, rng)) {
            for (size_t shift = 0; shift < 16; shift += 3) {
                std::string expected = bytes;
                for (char& c : expected) {
                    if (c == value) c = to;
                }
                const ExactBytes text(bytes, shift);
                ReplaceByte(text.data(), text.size(), value, to);
                ASSERT_EQ(std::string(text.data(), text.size()), expected)
                    << "byte " << static_cast<int>(static_cast<unsigned char>(value)) << " length "
                    << bytes.size() << " shift " << shift;
                // On threads, in parts whose borders fall inside and around
                // the vector blocks (once per text: the alignments are the
                // parts' own).
                if (shift != 0) continue;
                for (size_t part : {size_t{1}, size_t{17}, size_t{64}}) {
                    const ExactBytes parted(bytes, shift);
                    ReplaceByteOnThreads(parted.data(), parted.size(), value, to, 3, part);
                    ASSERT_EQ(std::string(parted.data(), parted.size()), expected)
                        << "on threads, parts of " << part << ", byte "
                        << static_cast<int>(static_cast<unsigned char>(value)) << " length " << bytes.size();
                }
            }
        }
    }
}

}  // namespace
