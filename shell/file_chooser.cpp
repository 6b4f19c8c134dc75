// File chooser set-up: one shared OPENFILENAMEA record for every pick.
#include "shell/file_chooser.h"

#include <cstring>

#include "engine/text.h"

static_assert(sizeof(OPENFILENAMEA) >= FILE_DIALOG_RECORD_SIZE,
              "the chooser record holds at least the version 4 members");

namespace {

constexpr DWORD OPEN_FLAGS = OFN_SHAREAWARE | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
constexpr DWORD SAVE_FLAGS = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
static_assert(OPEN_FLAGS == 0x5804 && SAVE_FLAGS == 0x804, "chooser flags");

// Appends text and its NUL to the type list at used; never writes past the
// list's end, and always leaves room for the closing second NUL.
size_t AppendFilterEntry(char* list, size_t size, size_t used, const char* text) {
    if (used + 1 >= size) return used;  // only the closing NUL still fits
    size_t length = std::strlen(text);
    const size_t room = size - used - 2;  // keeps this text's NUL and the closing one
    if (length > room) length = room;
    std::memcpy(list + used, text, length);
    list[used + length] = '\0';
    return used + length + 1;
}

}  // namespace

void PrepareFileDialog(FileChooser& chooser, const char* title, const char* description,
                       const char* pattern, uint8_t mode, const char* path) {
    chooser.chosenPath[0] = '\0';
    if (mode == CHOOSE_SAVE) CopyText(chooser.chosenPath, sizeof chooser.chosenPath, FileNamePart(path));

    // The whole list is rewritten, so a shorter list never shows the tail of
    // a longer one.
    std::memset(chooser.filterText, 0, sizeof chooser.filterText);
    size_t used = 0;
    used = AppendFilterEntry(chooser.filterText, sizeof chooser.filterText, used, description);
    used = AppendFilterEntry(chooser.filterText, sizeof chooser.filterText, used, pattern);
    used = AppendFilterEntry(chooser.filterText, sizeof chooser.filterText, used, "All files");
    AppendFilterEntry(chooser.filterText, sizeof chooser.filterText, used, "*.*");

    const char* directory = DirectoryPart(path);
    if (directory[0] != '\0') SetCurrentDirectoryA(directory);

    OPENFILENAMEA& dialog = chooser.fileDialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = FILE_DIALOG_RECORD_SIZE;
    dialog.hwndOwner = nullptr;
    dialog.hInstance = nullptr;
    dialog.lpstrFilter = chooser.filterText;
    dialog.lpstrCustomFilter = nullptr;
    dialog.nMaxCustFilter = 0;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chooser.chosenPath;
    dialog.nMaxFile = CHOSEN_PATH_SIZE;
    dialog.lpstrFileTitle = nullptr;
    dialog.nMaxFileTitle = 0;
    dialog.lpstrInitialDir = nullptr;
    dialog.lpstrTitle = title;
    dialog.Flags = mode == CHOOSE_OPEN ? OPEN_FLAGS : SAVE_FLAGS;
    dialog.nFileOffset = 0;
    dialog.nFileExtension = 0;
    dialog.lpstrDefExt = nullptr;
    dialog.lCustData = 0;
    dialog.lpfnHook = nullptr;
    dialog.lpTemplateName = nullptr;
}

bool ChooseFile(FileChooser& chooser, const char* title, const char* description,
                const char* pattern, uint8_t mode, const char* path) {
    if (chooser.busy) return false;
    chooser.busy = true;
    PrepareFileDialog(chooser, title, description, pattern, mode, path);
    BOOL chosen = mode == CHOOSE_OPEN ? GetOpenFileNameA(&chooser.fileDialog)
                                      : GetSaveFileNameA(&chooser.fileDialog);
    chooser.busy = false;
    // The chooser writes within nMaxFile; the last byte is made a NUL anyway.
    chooser.chosenPath[CHOSEN_PATH_SIZE - 1] = '\0';
    return chosen != 0;
}
