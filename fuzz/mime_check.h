// The in-box copy's normalisation on arbitrary input, in a buffer of exactly
// the text's size and one byte more, so that AddressSanitizer reports any
// byte read or written past it. Header-only, like the other checks, so that a
// native test can run it on the seeds.
//
// The input's first byte picks the case:
//   0  the bytes after byte 1 are an in-box text (its NUL bytes blanked, as
//      the scan does): the pass never grows the text, leaves no
//      NUL in it, and gives the same text with and without its first look;
//      when the first look finds nothing, the whole pass changes nothing
//   1  the rest is a mail body, written in base64 in a message: the pass
//      gives back the message with the body as it was
//   2  the same in quoted-printable
//   3  the same as the text part of a multipart/alternative message (byte 1
//      picks quoted-printable or base64), followed by an HTML part
//   4  the rest is a Subject, written as encoded words folded over lines: the
//      pass gives back the message with that Subject on one line
// A body is first made into the text a mail would carry: NUL bytes blanked,
// every line ended by CR LF.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/mail_normalise.h"
#include "tests/mail_encoders.h"

namespace hostile {

// The text after the pass; grew is set (and the text empty) when the pass
// gave a size beyond the text's own.
inline std::string PassOn(uint32_t (*pass)(char*, uint32_t), const std::string& text, bool& grew) {
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (buffer == nullptr) std::abort();
    std::memcpy(buffer, text.data(), text.size());
    const uint32_t size = pass(buffer, static_cast<uint32_t>(text.size()));
    grew = size > text.size();
    std::string out = grew ? std::string() : std::string(buffer, size);
    std::free(buffer);
    return out;
}

// The text a mail body would be: NUL bytes blanked, CR LF line ends, and a
// line end at its end.
inline std::string MailText(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out += c == '\0' ? ' ' : c;
        }
    }
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    return out;
}

const char MESSAGE_HEAD[] = "From ???@??? Mon Jan 05 09:05:00 1998\r\nSubject: FICS game\r\n";

inline std::string RunMimeInput(const uint8_t* data, size_t size) {
    if (size == 0) return std::string();
    const uint8_t mode = data[0] % 5;
    const uint8_t option = size > 1 ? data[1] : 0;
    const std::string rest(reinterpret_cast<const char*>(data) + (size > 1 ? 2 : 1), size > 1 ? size - 2 : 0);

    if (mode == 0) {
        std::string text = rest;
        for (char& c : text) {
            if (c == '\0') c = ' ';
        }
        bool grew = false, everyGrew = false;
        const std::string out = PassOn(NormaliseMailCopy, text, grew);
        const std::string every = PassOn(NormaliseEveryMessage, text, everyGrew);
        if (grew || everyGrew) return "the text grew";
        if (every.find('\0') != std::string::npos) return "a NUL byte in the copy";
        if (!MayHoldMailForms(text.data(), static_cast<uint32_t>(text.size())) && every != text) {
            return "the first look missed a form the pass changes";
        }
        if (every != out) return "the first look changed the result";
        return std::string();
    }

    std::string in, expected;
    if (mode == 4) {
        std::string subject;
        for (char c : rest) {
            if (c != '\r' && c != '\n') subject += c == '\0' ? ' ' : c;
        }
        std::string words;
        for (size_t i = 0; i < subject.size() || i == 0; i += 30) {
            std::string word = Base64Lines(subject.substr(i, 30));
            if (word.size() >= 2) word.resize(word.size() - 2);  // one line of at most 40
            words += (i == 0 ? "" : "\r\n ") + std::string("=?utf-8?b?") + word + "?=";
            if (subject.empty()) break;
        }
        const std::string head = "From ???@??? Mon Jan 05 09:05:00 1998\r\nSubject: ";
        in = head + words + "\r\n\r\nbody\r\n";
        expected = head + subject + "\r\n\r\nbody\r\n";
    } else {
        const std::string body = MailText(rest);
        if (mode == 1) {
            const std::string head = std::string(MESSAGE_HEAD) + "Content-Transfer-Encoding: base64\r\n\r\n";
            in = head + Base64Lines(body);
            expected = head + body;
        } else if (mode == 2) {
            const std::string head =
                std::string(MESSAGE_HEAD) + "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
            in = head + QuotedPrintable(body);
            expected = head + body;
        } else {
            const bool base64 = option % 2 == 1;
            const std::string part = std::string("Content-Type: text/plain; charset=utf-8\r\n") +
                                     "Content-Transfer-Encoding: " + (base64 ? "base64" : "quoted-printable") +
                                     "\r\n\r\n" + (base64 ? Base64Lines(body) : QuotedPrintable(body));
            in = std::string(MESSAGE_HEAD) + "Content-Type: multipart/alternative; boundary=\"=_b\"\r\n\r\n" +
                 "--=_b\r\n" + part + "--=_b\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--=_b--\r\n";
            // The line end before the delimiter is the delimiter's: a text
            // that ends with an empty line loses that line in the part.
            std::string text = body;
            if (!base64 && text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0) {
                text.resize(text.size() - 2);
            }
            expected = std::string(MESSAGE_HEAD) + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text;
        }
    }
    bool grew = false;
    const std::string out = PassOn(NormaliseMailCopy, in, grew);
    if (grew) return "mode " + std::to_string(mode) + ": the text grew";
    if (out != expected) return "mode " + std::to_string(mode) + ": the decoded message differs";
    return std::string();
}

}  // namespace hostile
