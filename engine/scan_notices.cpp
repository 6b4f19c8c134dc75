// Binary mail stores and unread received dates.
#include "engine/scan_notices.h"

#include <cstring>

#include "engine/text.h"

namespace {

// Recognizes three binary mail formats by their leading bytes, and turns such a file, or a date
// filter that could read no date, into one information message. The table pairs each signature
// with its message; BinaryStoreOf searches it, and RefuseBinaryStore formats the message of the
// entry found with the file's path. Both notices are built in state.textBuffer, so showing one
// overwrites what the buffer held.
const unsigned char PST[] = {'!', 'B', 'D', 'N'};
const unsigned char OLE[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
const unsigned char DBX[] = {0xCF, 0xAD, 0x12, 0xFE};

// Each message is used as a format string with the path as its one argument, so a literal percent
// sign in it would have to be doubled. The lengths come from sizeof on the arrays: 4, 8 and 4
// bytes.
const BinaryStore BINARY_STORES[] = {
    {PST, sizeof PST,
     "Error: \"%s\" is an Outlook data file (.pst or .ost), not a mail file that Quendal can "
     "read.\r\n\r\nExport its mails as mbox and scan that file: import the data file into "
     "Thunderbird (Tools > Import, from Outlook) and take the Thunderbird folder's file, or "
     "convert it with readpst (\"readpst -o FOLDER FILE\" writes one mbox file per folder)."},
    {OLE, sizeof OLE,
     "Error: \"%s\" is an Outlook message file (.msg, an OLE compound file), not a mail file "
     "that Quendal can read.\r\n\r\nSave the mail in a text form and scan that: open it in "
     "Outlook and use File > Save As > Text Only, or convert it to .eml with msgconvert "
     "(\"msgconvert FILE\"), which quendal-scan reads; for many mails export the folder as "
     "mbox from Thunderbird."},
    {DBX, sizeof DBX,
     "Error: \"%s\" is an Outlook Express folder file (.dbx), not a mail file that Quendal can "
     "read.\r\n\r\nExport the folder as mbox and scan that file: import it into Thunderbird "
     "(Tools > Import, from Outlook Express) and take the Thunderbird folder's file, or "
     "convert it with undbx, which writes every mail as an .eml file that quendal-scan reads."},
};

}  // namespace

const BinaryStore* BinaryStoreOf(const char* bytes, uint32_t size) {
    for (const BinaryStore& store : BINARY_STORES) {
        // The length test must come first, or memcmp could read past a short file: 5 bytes can
        // match PST or DBX but not the 8 bytes of OLE, and an empty file matches nothing.
        if (size >= store.length && std::memcmp(bytes, store.signature, store.length) == 0) {
            return &store;
        }
    }
    return nullptr;
}

bool RefuseBinaryStore(const char* bytes, uint32_t size, const char* path, QuendalState& state,
                       ShellServices& shell) {
    const BinaryStore* store = BinaryStoreOf(bytes, size);
    if (store == nullptr) return false;
    FormatText(state.textBuffer, sizeof state.textBuffer, store->message, path);
    shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
    return true;
}

void HintAtUnreadDates(int32_t datesSought, int32_t datesRead, QuendalState& state,
                       ShellServices& shell) {
    // With 12 sought and 0 read the message appears; one readable date among the 12 is enough to
    // keep quiet.
    if (datesSought == 0 || datesRead > 0) return;
    FormatText(state.textBuffer, sizeof state.textBuffer,
               "The date filter took none of the %d game mails: not one had a received date "
               "that could be read.\r\n\r\nCheck the mail kind in the preferences: it must be "
               "the kind of the in-box file (Eudora for messages that begin with \"From "
               "sender@host date\", Netscape for Thunderbird's \"From - date\").",
               static_cast<int>(datesSought));
    shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
}
