// libFuzzer target: the text primitives and the steps of one message on
// arbitrary texts in exact-size buffers (see text_check.h). FindText is held
// against the plain search in each of its forms (find_text_forms.cpp).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fuzz/find_text_forms.h"
#include "fuzz/text_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    for (const SearchForm& form : SEARCH_FORMS) hostile::OtherSearches().push_back({form.name, form.find, form.findPrepared});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = hostile::RunTextInput(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_text: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
