// The platform's open and save file choosers, prepared through one shared
// record for every file the user picks (preference files, in-box, PGN file,
// program).
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstdint>

constexpr uint8_t CHOOSE_OPEN = 1;  // pick an existing file
constexpr uint8_t CHOOSE_SAVE = 2;  // pick a file to write, the current name proposed

constexpr DWORD FILE_DIALOG_RECORD_SIZE = 76;  // OPENFILENAME_SIZE_VERSION_400A
constexpr size_t CHOSEN_PATH_SIZE = 256;
constexpr size_t FILTER_TEXT_SIZE = 300;

// The one chooser record and its buffers. A chooser has no owner window, so
// the main menu stays usable while it is open; busy keeps a second chooser
// from being prepared over the one on screen.
struct FileChooser {
    OPENFILENAMEA fileDialog;              // the record handed to the chooser
    char chosenPath[CHOSEN_PATH_SIZE];     // proposed name before, chosen full path after
    char filterText[FILTER_TEXT_SIZE];     // pairs of description and pattern, two NULs at the end
    bool busy;                             // a chooser is on screen
};

// Fills chooser.fileDialog for one pick: title, the type list (the caller's
// type first, then "All files"), chosenPath (the file name part of path in
// save mode, empty otherwise) and the flags of the mode. When path has a
// directory part, it becomes the process's current directory so that the
// chooser opens there; it is not restored afterwards. path is only read.
void PrepareFileDialog(FileChooser& chooser, const char* title, const char* description,
                       const char* pattern, uint8_t mode, const char* path);

// Prepares and shows a chooser (GetOpenFileNameA for CHOOSE_OPEN,
// GetSaveFileNameA otherwise). True when the user picked a file, whose full
// path is then in chooser.chosenPath. False when the user cancelled, the
// chooser failed, or another chooser is still open: in that case nothing is
// prepared and the current directory is left alone.
bool ChooseFile(FileChooser& chooser, const char* title, const char* description,
                const char* pattern, uint8_t mode, const char* path);
