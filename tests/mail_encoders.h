// Encoders of mail bodies, for the tests, the fuzz checks and the benchmark
// in-boxes that need encoded mails whose plain text they know.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// base64 of bytes, in lines of 76 characters, each ended by CR LF.
inline std::string Base64Lines(const std::string& bytes) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t a = static_cast<unsigned char>(bytes[i]);
        const uint32_t b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const uint32_t c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const uint32_t v = a << 16 | b << 8 | c;
        flat += ALPHABET[v >> 18 & 63];
        flat += ALPHABET[v >> 12 & 63];
        flat += i + 1 < bytes.size() ? ALPHABET[v >> 6 & 63] : '=';
        flat += i + 2 < bytes.size() ? ALPHABET[v & 63] : '=';
    }
    std::string lines;
    for (size_t i = 0; i < flat.size(); i += 76) lines += flat.substr(i, 76) + "\r\n";
    return lines;
}

// Quoted-printable of a CR LF text: '=', bytes outside printable ASCII, a
// blank before a line end, and an 'F', 'f', ' ' or '-' at a line start
// (which could begin an envelope line, whose case the scan ignores, or a
// boundary line) as =XY; lines cut by soft breaks at 76 characters.
inline std::string QuotedPrintable(const std::string& text) {
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        const bool beforeLineEnd = i + 1 < text.size() && text[i + 1] == '\r';
        bool encode = c == '=' || c < 32 || c > 126 || ((c == ' ' || c == '\t') && beforeLineEnd);
        if (column + (encode ? 3 : 1) > 75) {
            out += "=\r\n";
            column = 0;
        }
        if (column == 0 && (c == 'F' || c == 'f' || c == '-' || c == ' ')) encode = true;
        char piece[4] = {static_cast<char>(c), '\0'};
        if (encode) std::snprintf(piece, sizeof piece, "=%02X", c);
        out += piece;
        column += std::strlen(piece);
    }
    return out;
}
