// A NUL-terminated text in a malloc'd buffer of exactly its size plus the
// NUL, so that the address sanitizer reports any read past the text's end.
// Bytes of the text may themselves be NUL.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

class ExactText {
public:
    explicit ExactText(const std::string& bytes) : size_(bytes.size()) {
        data_ = static_cast<char*>(std::malloc(size_ + 1));
        if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
        data_[size_] = '\0';
    }
    ~ExactText() { std::free(data_); }
    ExactText(const ExactText&) = delete;
    ExactText& operator=(const ExactText&) = delete;

    char* at(size_t offset) const { return data_ + offset; }
    char* data() const { return data_; }
    size_t size() const { return size_; }  // the offset of the closing NUL

private:
    char* data_;
    size_t size_;
};
