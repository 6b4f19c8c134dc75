// The version of Quendal, in this one place: the resource script puts it in
// the version information of Quendal.exe, quendal-scan --version prints it,
// and make dist names its zip after it.
#pragma once

#define QUENDAL_VERSION_MAJOR 1
#define QUENDAL_VERSION_MINOR 0
#define QUENDAL_VERSION_PATCH 0

// "1.0.0", made from the three numbers above.
#define QUENDAL_VERSION_QUOTE_(text) #text
#define QUENDAL_VERSION_QUOTE(text) QUENDAL_VERSION_QUOTE_(text)
#define QUENDAL_VERSION_TEXT \
    QUENDAL_VERSION_QUOTE(QUENDAL_VERSION_MAJOR.QUENDAL_VERSION_MINOR.QUENDAL_VERSION_PATCH)
