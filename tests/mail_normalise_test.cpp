// The in-box copy's normalisation, one message form at a time: what each form
// becomes, what stays exactly as it was, and that an in-box without any of
// the forms keeps every byte.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mail_normalise.h"
#include "fuzz/mime_check.h"
#include "scan_harness.h"
#include "settings/preferences.h"

namespace {

// The pass on a copy of text in a buffer of exactly size + 1 bytes (the
// sanitizer build sees any byte read or written past it).
std::string PassOn(uint32_t (*pass)(char*, uint32_t), const std::string& text) {
    // PassOn of the hostile namespace sets grew through its reference when the pass returns a size
    // larger than the text it was given. The pass works inside the caller's buffer, so it may
    // shrink a text or keep its length, but a larger result would claim bytes that buffer doesn't
    // have.
    bool grew = false;
    std::string out = hostile::PassOn(pass, text, grew);
    EXPECT_FALSE(grew) << "the pass gave a size beyond the text's";
    return out;
}

// Runs the two entry points on separate copies of the same text, so neither sees the other's
// changes. NormaliseMailCopy gives the result that the cases compare, and NormaliseEveryMessage
// serves as the reference it must agree with.
std::string Normalised(const std::string& text) {
    const std::string out = PassOn(NormaliseMailCopy, text);
    // The quick first look never keeps the pass from a change it would make.
    EXPECT_EQ(PassOn(NormaliseEveryMessage, text), out);
    // The check above is an EXPECT, so a disagreement is recorded and the caller still gets to
    // compare its own expected text.
    return out;
}

// Ends in a bare LF because Message widens the whole mail at once. A case that needs LF headers in
// a file with a CR uses this constant without Crlf.
const std::string ENVELOPE = "From ???@??? Mon Jan 05 09:05:00 1998\n";

// A message in CR LF: the envelope line, the Subject, the headers given, the
// empty line and the body.
std::string Message(const std::string& headers, const std::string& body,
                    const std::string& subject = "FICS game") {
    // headers must be empty or end in LF: the "\n" put after it is the empty line that closes the
    // header block. With "X-A: 1\n" the text runs "X-A: 1", an empty line, then the body. A last
    // header without its LF would take that "\n" as its own line end and leave the mail without an
    // empty line. The body is widened too, so cases write plain "\n" throughout.
    return Crlf(ENVELOPE + "Subject: " + subject + "\n" + headers + "\n" + body);
}

// Both constants carry their own LF, so a case can join them to other header lines or pass them
// alone as the headers of Message.
const std::string QP = "Content-Transfer-Encoding: quoted-printable\n";
const std::string B64 = "Content-Transfer-Encoding: base64\n";

// One input and its expected result. There is no separate flag for a text that must stay: such a
// case repeats the same text in both fields, which also catches a partial change.
struct FormCase {
    const char* name;
    std::string in;
    std::string out;  // what the copy becomes; equal to in when it stays
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter.
// Without it a failure would show a dump of the struct's bytes instead of the case's name.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// Builds a mail with the given number of multipart levels, one inside the other, and a single text
// part in the innermost. levels must be at least 1. Nested(2) declares L0 in the mail's headers,
// opens a part of L0 that declares L1, puts the moves in a part of L1, then closes L1 and L0.
std::string Nested(int levels) {
    std::string head = "Content-Type: multipart/mixed; boundary=L0\n";
    std::string body;
    for (int i = 1; i < levels; ++i) {
        // Level i is declared in the headers of a part of level i - 1, so the delimiter line
        // carries the lower number and the boundary parameter the higher one. The second LF ends
        // that part's headers.
        body += "--L" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=L" +
                std::to_string(i) + "\n\n";
    }
    // The text goes into a part of the last declared level, which is L0 itself when levels is 1.
    body += "--L" + std::to_string(levels - 1) + "\nContent-Type: text/plain\n\n1. e4 e5\n";
    // Counts down so that the inner levels close before the outer ones. Every level gets its
    // closing line, so depth alone decides between the cases with eight and nine levels.
    for (int i = levels - 1; i >= 0; --i) body += "--L" + std::to_string(i) + "--\n";
    return Message(head, body);
}

// The table pairs each form that is read with near misses that must stay. In quoted-printable text
// a malformed piece such as =G1 stays while the rest is decoded, whereas one bad base64 line keeps
// the whole body encoded. When a multipart mail is reduced to its text part, the expected headers
// lose the multipart Content-Type with its folded lines and gain the part's own Content-Type at
// the end, but not the part's transfer encoding. A mail that isn't multipart keeps its encoding
// header even though its body is now plain.
std::vector<FormCase> FormCases() {
    // A worked base64 case: QUEAQQ== stands for the bytes 41 41 00 41 in hex, and the NUL comes
    // out as a blank, giving "AA A". QUJD gives "ABC" with no line end of its own, so the one
    // after the encoded line is kept.
    std::vector<FormCase> cases = {
        // ---- quoted-printable ----
        {"QuotedPrintableSoftBreakInAMoveAndAnEquals",
         Message(QP, "1. e4 N=\nf6 2. e8=3DQ J=C3=BCrgen =c3=bc\n"),
         Message(QP, "1. e4 Nf6 2. e8=Q J\xc3\xbcrgen \xc3\xbc\n")},
        {"QuotedPrintableBlanksMalformedEqualsAndNul",
         Message(QP, "a  \nb=20\nc=G1 = =x=0\nd=00e\nsoft =  \nlast=  "),
         Message(QP, "a\nb \nc=G1 = =x=0\nd e\nsoft last")},
        {"QuotedPrintableInPlainTextWithCharset",
         Message("Content-Type: text/plain; charset=UTF-8\n" + QP, "x=3D1\n"),
         Message("Content-Type: text/plain; charset=UTF-8\n" + QP, "x=1\n")},
        {"QuotedPrintableHtmlStays", Message("Content-Type: text/html\n" + QP, "x=3D1\n"),
         Message("Content-Type: text/html\n" + QP, "x=3D1\n")},
        {"FoldedTransferEncoding", Message("Content-Transfer-Encoding:\n quoted-printable\n", "x=3D1\n"),
         Message("Content-Transfer-Encoding:\n quoted-printable\n", "x=1\n")},
        {"OtherEncodingsStay", Message("Content-Transfer-Encoding: x-uuencode\n", "x=3D1\n"),
         Message("Content-Transfer-Encoding: x-uuencode\n", "x=3D1\n")},
        {"SevenBitStays", Message("Content-Transfer-Encoding: 7bit\n", "x=3D1\n"),
         Message("Content-Transfer-Encoding: 7bit\n", "x=3D1\n")},
        // ---- base64 ----
        {"Base64CrLfText", Message(B64, "W0V2ZW50ICJ4Il0NCg0KMS4g\nZTQgZTUgMS0wDQo=\n"),
         Message(B64, "[Event \"x\"]\n\n1. e4 e5 1-0\n")},
        {"Base64LfTextGetsCrLf", Message(B64, "W0V2ZW50ICJ4Il0KCjEuIGU0IGU1IDEtMAo=\n"),
         Message(B64, "[Event \"x\"]\n\n1. e4 e5 1-0\n")},
        {"Base64WithoutFinalLineFeedKeepsItsLineEnd", Message(B64, "QUJD\n"), Message(B64, "ABC\n")},
        {"Base64ThenEmptyLineAndFooter", Message(B64, "QUJD\n\n-- \nlist footer\n"),
         Message(B64, "ABC\n\n-- \nlist footer\n")},
        {"Base64BadLengthStays", Message(B64, "QUJDR\n"), Message(B64, "QUJDR\n")},
        {"Base64BadLineStays", Message(B64, "QUJD\nQU$E\n"), Message(B64, "QUJD\nQU$E\n")},
        {"Base64PaddingInsideStays", Message(B64, "QQ==QUJD\n"), Message(B64, "QQ==QUJD\n")},
        {"Base64NulBecomesBlank", Message(B64, "QUEAQQ==\n"), Message(B64, "AA A\n")},
        // ---- multipart ----
        {"AlternativeTakesItsTextPartAndItsType",
         Message("MIME-Version: 1.0\nContent-Type: multipart/alternative;\n boundary=\"b 1\"\nX-After: 1\n",
                 "preamble\n--b 1\nContent-Type: text/plain; charset=UTF-8\n" + QP +
                     "\n1. e8=3DQ\n--b 1\nContent-Type: text/html\n\n<p>x</p>\n--b 1--\nepilogue\n"),
         Message("MIME-Version: 1.0\nX-After: 1\nContent-Type: text/plain; charset=UTF-8\n", "1. e8=Q\nepilogue\n")},
        {"MixedAroundAlternativeWithBase64Text",
         Message("Content-Type: multipart/mixed; boundary=outer\n",
                 "--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
                 "--inner\nContent-Type: text/html\n\n<p>x</p>\n"
                 "--inner\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\n"
                 "MS4gZTg9UQ0K\n--inner--\n--outer\nContent-Type: image/png\n\niVBO\n--outer--\n"),
         Message("Content-Type: text/plain\n", "1. e8=Q\n")},
        {"PartWithoutHeadersIsText",
         Message("Content-Type: multipart/mixed; boundary=b\n", "--b\n\n1. e4\n--b--\n"),
         Message("", "1. e4\n")},
        // The pass reads the Content-Type value without its bare CRs.
        {"MultipartTypeWithBareCrsAmongItsLetters",
         Message("Content-Type: multipa\r\rrt/mixed; boundary=b\n", "--b\n\n1. e4\n--b--\n"),
         Message("", "1. e4\n")},
        {"MultipartTypeWithABareCrBeforeItsSlash",
         Message("Content-Type: multipart\r/mixed; boundary=b\n", "--b\n\n1. e4\n--b--\n"),
         Message("", "1. e4\n")},
        {"DigestPartsAreNotText",
         Message("Content-Type: multipart/digest; boundary=b\n", "--b\n\n1. e4\n--b--\n"),
         Message("Content-Type: multipart/digest; boundary=b\n", "--b\n\n1. e4\n--b--\n")},
        {"TextPartWithoutEndBoundaryStays",
         Message("Content-Type: multipart/alternative; boundary=b\n", "--b\nContent-Type: text/plain\n\n1. e4\n"),
         Message("Content-Type: multipart/alternative; boundary=b\n", "--b\nContent-Type: text/plain\n\n1. e4\n")},
        {"HtmlOnlyStays",
         Message("Content-Type: multipart/alternative; boundary=b\n", "--b\nContent-Type: text/html\n\nx\n--b--\n"),
         Message("Content-Type: multipart/alternative; boundary=b\n", "--b\nContent-Type: text/html\n\nx\n--b--\n")},
        {"BoundaryLettersMustMatchInCase",
         Message("Content-Type: multipart/mixed; boundary=b\n", "--B\n\n1. e4\n--B--\n"),
         Message("Content-Type: multipart/mixed; boundary=b\n", "--B\n\n1. e4\n--B--\n")},
        {"BoundaryOfSeventyOneCharactersStays",
         Message("Content-Type: multipart/mixed; boundary=" + std::string(71, 'q') + "\n",
                 "--" + std::string(71, 'q') + "\n\n1. e4\n--" + std::string(71, 'q') + "--\n"),
         Message("Content-Type: multipart/mixed; boundary=" + std::string(71, 'q') + "\n",
                 "--" + std::string(71, 'q') + "\n\n1. e4\n--" + std::string(71, 'q') + "--\n")},
        {"EightLevelsOfPartsAreRead", Nested(8), Message("Content-Type: text/plain\n", "1. e4 e5\n")},
        {"NineLevelsOfPartsStay", Nested(9), Nested(9)},
        {"PartInAnUnknownEncodingStays",
         Message("Content-Type: multipart/mixed; boundary=b\n",
                 "--b\nContent-Transfer-Encoding: x-gzip\n\n1. e4\n--b--\n"),
         Message("Content-Type: multipart/mixed; boundary=b\n",
                 "--b\nContent-Transfer-Encoding: x-gzip\n\n1. e4\n--b--\n")},
        // ---- encoded words in the Subject ----
        {"SubjectQuotedWord", Message("", "x\n", "=?utf-8?q?FICS_game_J=C3=BCrgen?="),
         Message("", "x\n", "FICS game J\xc3\xbcrgen")},
        {"SubjectTwoFoldedBase64Words", Message("", "x\n", "=?UTF-8?B?RklDUyBnYW1l?=\n =?UTF-8?B?IHJlcG9ydA==?="),
         Message("", "x\n", "FICS game report")},
        {"SubjectWordAmongPlainWords", Message("", "x\n", "Re: =?x?Q?FICS?= game"),
         Message("", "x\n", "Re: FICS game")},
        {"SubjectBadWordsStay", Message("", "x\n", "=?x?q?a=G1?= =?x?q?a=0D=0Ab?= =?x?z?a?= =?x?b?QUJDR?="),
         Message("", "x\n", "=?x?q?a=G1?= =?x?q?a=0D=0Ab?= =?x?z?a?= =?x?b?QUJDR?=")},
        {"SubjectWordDecodingToNul", Message("", "x\n", "=?x?b?AA==?=F"), Message("", "x\n", " F")},
        {"FoldedSubjectWithoutWordsStays", Message("", "x\n", "FICS game\n report"),
         Message("", "x\n", "FICS game\n report")},
        // ---- where a message begins, and whole header blocks ----
        {"BodyLineFromWithoutHeadersIsNoBoundary", Message(QP, "a=3D\nFrom the start\nb=3D\n"),
         Message(QP, "a=\nFrom the start\nb=\n")},
        {"BodyLineFromWithHeadersIsABoundary", Message(QP, "a=3D\nFrom x\nX-A: 1\n\nb=3D\n"),
         Message(QP, "a=\nFrom x\nX-A: 1\n\nb=3D\n")},
        {"BlankFromAtALineStartIsABoundary",
         Crlf(" From x Mon Jan 05 09:05:00 1998\nSubject: a\n" + QP + "\nsent from home=3D\n"
              " From y Mon Jan 05 09:05:00 1998\nSubject: b\n\nc=3D\n"),
         Crlf(" From x Mon Jan 05 09:05:00 1998\nSubject: a\n" + QP + "\nsent from home=\n"
              " From y Mon Jan 05 09:05:00 1998\nSubject: b\n\nc=3D\n")},
        // Both envelope forms begin a message, whatever the in-box kind.
        {"EitherEnvelopeBeginsAMessage",
         Message("", "1. e4\n") + Crlf("\n From y Mon Jan 05 09:05:00 1998\nSubject: b\n" + QP + "\nc=3D\n\n") +
             Message(QP, "d=3D\n"),
         Message("", "1. e4\n") + Crlf("\n From y Mon Jan 05 09:05:00 1998\nSubject: b\n" + QP + "\nc=\n\n") +
             Message(QP, "d=\n")},
        {"TextAfterTheClosingDelimiterStays",
         Message("Content-Type: multipart/mixed; boundary=b\n", "--b\n\n1. e4\n--b--\nFrom the start\n=3D\n"),
         Message("", "1. e4\nFrom the start\n=3D\n")},
        {"OutermostLevelWithoutItsCloseStays",
         Message("Content-Type: multipart/mixed; boundary=o\n",
                 "--o\nContent-Type: multipart/alternative; boundary=i\n\n--i\n\n1. e4\n--i--\n"),
         Message("Content-Type: multipart/mixed; boundary=o\n",
                 "--o\nContent-Type: multipart/alternative; boundary=i\n\n--i\n\n1. e4\n--i--\n")},
        // The pass goes on at the message of the first form it finds; the
        // messages before it and a From line in a body change nothing.
        {"FormsLateInTheText",
         Message("", "1\nFrom the start\nX-A: 1\n") + Crlf("\n") + Message("", "2=3D\n") + Crlf("\n") +
             Message(QP, "3=3D\n") + Crlf("\n") + Message("", "4=3D\n") + Crlf("\n") + Message(QP, "5=3D\n"),
         Message("", "1\nFrom the start\nX-A: 1\n") + Crlf("\n") + Message("", "2=3D\n") + Crlf("\n") +
             Message(QP, "3=\n") + Crlf("\n") + Message("", "4=3D\n") + Crlf("\n") + Message(QP, "5=\n")},
        {"FormsLateInABlankFromStore",
         Crlf(" From x Mon Jan 05 09:05:00 1998\nSubject: a\n\n1=3D\n\n From y Mon Jan 05 09:05:00 1998\n"
              "Subject: b\n" + QP + "\n2=3D\n\n From z Mon Jan 05 09:05:00 1998\nSubject: c\n\n3=3D\n"),
         Crlf(" From x Mon Jan 05 09:05:00 1998\nSubject: a\n\n1=3D\n\n From y Mon Jan 05 09:05:00 1998\n"
              "Subject: b\n" + QP + "\n2=\n\n From z Mon Jan 05 09:05:00 1998\nSubject: c\n\n3=3D\n")},
        {"MessageWithoutEnvelopeAtTheStart", Crlf("Subject: a\n" + QP + "\nx=3D\n"), Crlf("Subject: a\n" + QP + "\nx=\n")},
        {"HeaderLineWithoutColonStays", Message(QP + "not a header\n", "x=3D\n"),
         Message(QP + "not a header\n", "x=3D\n")},
        {"HeadersAtTheEndOfTheText", Crlf(ENVELOPE + "Subject: a\n" + QP), Crlf(ENVELOPE + "Subject: a\n" + QP)},
        {"LfHeadersInAFileWithACrStay", ENVELOPE + "Subject: a\n" + QP + "\nx=3D\r\n",
         ENVELOPE + "Subject: a\n" + QP + "\nx=3D\r\n"},
    };
    // ---- messages marked expunged ----
    const std::string one = Message("", "1\n", "one") + "\r\n";
    // Unlike one, this mail has no empty line behind it, so it can stand last in the in-box. A
    // case that puts another mail after it has to add the CR LF itself.
    const std::string three = Message("", "3\n", "three");
    // A bare CR among the digits is dropped with the value's line ends.
    for (const char* status : {"0009", "0008", "0019", "000c", "000\r9", "0\r0\r08"}) {
        // Each of these values is four hex digits with the 8 bit set once bare CRs are dropped:
        // 0009 is 8 + 1, 000c is 8 + 4 and 0019 is 10 + 8 + 1 in hex. The other bits must not
        // matter. The empty line at the end belongs to the mail and has to go with it.
        const std::string gone = Message(std::string("X-Mozilla-Status: ") + status + "\n", "2\n", "two") + "\r\n";
        // The same three names are added for every status value. They stay distinct as tests only
        // through the index that the suite's name function appends.
        cases.push_back({"ExpungedInTheMiddle", one + gone + three, one + three});
        cases.push_back({"ExpungedFirst", gone + one + three, one + three});
        // The CR LF written between three and the removed mail is expected to survive, since it
        // stands before the removed mail's envelope line.
        cases.push_back({"ExpungedLast", one + three + "\r\n" + gone, one + three + "\r\n"});
    }
    // Values that must not remove a mail: 0001 lacks the 8 bit, "00 8" and "0x08" hold a character
    // that is no hex digit, and 00008 has five digits instead of four.
    for (const char* status : {"0001", "00 8", "0x08", "00008"}) {
        const std::string kept = Message(std::string("X-Mozilla-Status: ") + status + "\n", "2\n", "two") + "\r\n";
        cases.push_back({"NotExpunged", one + kept + three, one + kept + three});
    }
    // The value has the 8 bit set, but the header's name goes on with a 2, so a comparison of only
    // the first letters of the name would wrongly remove this mail.
    const std::string second = Message("X-Mozilla-Status2: 00000008\n", "2\n", "two") + "\r\n";
    cases.push_back({"StatusTwoIsNotTheFlag", one + second + three, one + second + three});
    return cases;
}

// TEST_P needs a fixture class derived from TestWithParam; the cases share no state, so it stays
// empty.
class Forms : public testing::TestWithParam<FormCase> {};

TEST_P(Forms, BecomeTheirPlainFormOrStayAsTheyWere) {
    const FormCase& c = GetParam();
    // Comparing std::string values covers the returned size as well as the bytes, including any
    // NUL inside them.
    EXPECT_EQ(Normalised(c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, Forms, testing::ValuesIn(FormCases()),
                         [](const testing::TestParamInfo<FormCase>& info) {
                             // GoogleTest requires unique parameter names made of letters, digits
                             // and underscores, so the case names use letters only and the index
                             // separates repeated ones.
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// ---- in-boxes without any of the forms ----

bool Skipped(const std::string& path) {
    // These folders are left out of the check that nothing changes. The match is on a part of the
    // path, so files in their subfolders are left out too.
    return path.find("/fixtures/mime/") != std::string::npos || path.find("/hostile/") != std::string::npos;
}

// Walks the folder tree depth first and appends to out, so several roots can share one list. A
// folder that can't be opened adds nothing and reports nothing, and the order of the files is
// whatever readdir gives.
void CollectFiles(const std::string& dir, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        // Leaving out "." and ".." is what makes the recursion end: the first would enter the same
        // folder again and the second would climb out of the tree.
        if (name == "." || name == ".." || name == ".gitattributes") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link counts as what it points to. An entry that can't
        // be examined is passed over.
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            CollectFiles(path, out);
        } else if (S_ISREG(st.st_mode) && !Skipped(path)) {
            out.push_back(path);
        }
    }
    closedir(d);
}

// Every in-box the tests had before these forms were read, and the demo
// in-box: the copy keeps every byte, with and without the first look, read
// as it is and with its LFs widened.
TEST(FormsAbsent, EveryEarlierFixtureAndTheDemoKeepEveryByte) {
    std::vector<std::string> files;
    for (const char* dir : {"/tests/fixtures", "/tests/e2e/fixtures", "/samples"}) {
        CollectFiles(std::string(QUENDAL_SOURCE_DIR) + dir, files);
    }
    // CollectFiles is silent about a missing folder, so without this check the loop below could
    // pass without having read a single in-box. At least six files are needed to go on.
    ASSERT_GT(files.size(), 5u);
    for (const std::string& file : files) {
        const std::string bytes = ReadFileBytes(file);
        // The widened text is built in memory, so a fixture stored with bare LFs is also tested in
        // the CR LF form in which the pass recognises header blocks.
        for (const std::string& text : {bytes, Crlf(bytes)}) {
            // This asks for more than unchanged bytes: the first look itself must say no for these
            // in-boxes, so a false alarm shows up even when the pass would then change nothing.
            EXPECT_FALSE(MayHoldMailForms(text.data(), static_cast<uint32_t>(text.size()))) << file;
            EXPECT_EQ(PassOn(NormaliseMailCopy, text), text) << file;
            // With the first look answering no, the line above says little about the message
            // reading itself. This call goes through the messages regardless and must still find
            // nothing to change.
            EXPECT_EQ(PassOn(NormaliseEveryMessage, text), text) << file;
        }
    }
}

// The fuzz target's checks hold on bodies of every awkward kind: the
// decoding round trips give back the plain text, and raw texts keep the
// rules of the pass.
TEST(FormsRoundTrip, EncodedBodiesAndSubjectsDecodeBackToTheirText) {
    // The bodies gather line starts that resemble envelope or boundary lines, blanks before line
    // ends, long runs of '=' and blanks, and bytes that aren't text. The one with NULs is given a
    // length because construction from a plain literal would stop at its first byte. Its length of
    // 9 covers eight written characters and the literal's own terminating NUL, so the body also
    // ends in a NUL.
    const std::string bodies[] = {
        "",
        "[White \"J\xc3\xbcrgen\"]\n\n1. e4 e5 2. e8=Q 1-0\n",
        "From the start\n--=_b\n\nFrom: x\n\n= =3D \t\nx",
        std::string("\0\r\r\n\xff \n\n", 9),
        std::string(300, '=') + "\n" + std::string(200, ' ') + "x\n\n",
        "-- \nF\nFrom \n=?utf-8?q?a?=\n",
    };
    // Six bodies, five modes and four options make 120 inputs.
    for (const std::string& body : bodies) {
        for (uint8_t mode = 0; mode < 5; ++mode) {
            for (uint8_t option = 0; option < 4; ++option) {
                // The first two bytes select the mode and the option, and the body follows. The
                // braces matter: they build a string of exactly these two characters, even when
                // both are NUL, while parentheses would mean a repeat count and a character.
                const std::string input = std::string{static_cast<char>(mode), static_cast<char>(option)} + body;
                // RunMimeInput returns an empty string when its checks hold; any other text
                // appears in the failure message. The mode and option are printed as int because a
                // uint8_t would be streamed as a character.
                EXPECT_EQ(hostile::RunMimeInput(reinterpret_cast<const uint8_t*>(input.data()), input.size()), "")
                    << "mode " << int(mode) << " option " << int(option) << " body " << testing::PrintToString(body);
            }
        }
    }
}

}  // namespace
