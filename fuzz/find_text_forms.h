// The forms of the fast FindText that fuzz_text compares with the plain
// search besides the engine's own (find_text_forms.cpp).
#pragma once

#include <cstdint>

#include "engine/text.h"

struct SearchForm {
    const char* name;
    const char* (*find)(const char* start, const char* pattern, int32_t direction, const char* bound);
    const char* (*findPrepared)(const char* start, const PreparedPattern& pattern, int32_t direction,
                                const char* bound);
};

constexpr int SEARCH_FORM_COUNT = 2;
extern const SearchForm SEARCH_FORMS[SEARCH_FORM_COUNT];
