// The fast scan (fast FindText and remembered landmarks) must give exactly
// the answers of the plain byte-by-byte scan: on every in-box fixture of the
// tree, under several preference sets, the PGN file, the report list file,
// the report lines and the counters of the two companions are byte-identical.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scan_harness.h"
#include "settings/preferences.h"

namespace {

struct Variant {
    const char* name;
    uint8_t mailKind;
    int32_t pgnOnly;
    int32_t stripRecentTags;
    int32_t skipAborted;
    int32_t minOpponentRate;
    const char* subjectText;
};

const Variant VARIANTS[] = {
    {"defaults", MAIL_EUDORA, 1, 1, 0, 0, "FICS"},
    {"any game, all subjects", MAIL_EUDORA, 0, 0, 0, 0, ""},
    {"netscape kind", MAIL_NETSCAPE, 0, 1, 1, 0, ""},
    {"microsoft kind", MAIL_MICROSOFT, 0, 1, 0, 1500, "game"},
};

struct Outcome {
    int status;
    std::string out, err, pgn, report;
};

Outcome RunCompanion(const char* binary, const std::string& inBox, const Variant& v) {
    TempDir dir;
    Preferences prefs = DefaultPreferences();
    CopyField(prefs.inBoxPath, inBox.c_str());
    CopyField(prefs.pgnPath, dir.File("games.pgn").c_str());
    CopyField(prefs.subjectText, v.subjectText);
    CopyField(prefs.nickname, "anna");
    prefs.mailKind = v.mailKind;
    prefs.pgnOnly = v.pgnOnly;
    prefs.stripRecentTags = v.stripRecentTags;
    prefs.skipAborted = v.skipAborted;
    prefs.minOpponentRate = v.minOpponentRate;
    WritePreferenceFile(prefs, dir.File("Quendal.prf").c_str());

    const std::string command = "cd '" + dir.path() + "' && '" + binary +
                                "' >out.txt 2>err.txt";
    Outcome o;
    o.status = std::system(command.c_str());
    o.out = ReadFileBytes(dir.File("out.txt"));
    o.err = ReadFileBytes(dir.File("err.txt"));
    o.pgn = ReadFileBytes(dir.File("games.pgn"));
    o.report = ReadFileBytes(dir.File("games.LST"));
    // The two runs have temporary directories of their own: name them alike.
    for (std::string* text : {&o.out, &o.err, &o.report}) {
        for (size_t at = text->find(dir.path()); at != std::string::npos;
             at = text->find(dir.path(), at)) {
            text->replace(at, dir.path().size(), "<dir>");
        }
    }
    return o;
}

// The report's head line carries the scan's own time stamp when no game has
// a date; leave that one line out of the comparison.
std::string WithoutTimeStamps(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find("scanned in date: ") == std::string::npos) out += line;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST(Sameness, FastScanEqualsPlainScanOnEveryFixture) {
    std::vector<std::string> inBoxes;
    CollectInBoxes(std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures", inBoxes);
    CollectInBoxes(std::string(QUENDAL_SOURCE_DIR) + "/samples", inBoxes);
    ASSERT_FALSE(inBoxes.empty()) << "no in-box fixtures found";
    for (const std::string& inBox : inBoxes) {
        for (const Variant& v : VARIANTS) {
            SCOPED_TRACE(inBox + " / " + v.name);
            Outcome fast = RunCompanion(QUENDAL_SCAN_PATH, inBox, v);
            Outcome plain = RunCompanion(QUENDAL_SCAN_PLAIN_PATH, inBox, v);
            EXPECT_EQ(fast.status, plain.status);
            EXPECT_EQ(fast.pgn, plain.pgn);
            EXPECT_EQ(WithoutTimeStamps(fast.report), WithoutTimeStamps(plain.report));
            EXPECT_EQ(WithoutTimeStamps(fast.out), WithoutTimeStamps(plain.out));
            EXPECT_EQ(fast.err, plain.err);
        }
    }
}
