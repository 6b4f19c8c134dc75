#include "shell/win32_services.h"

#include <memory>
#include <new>

#include "engine/text.h"
#include "resources/resource.h"

void Win32Services::ReportListEmpty() { SendMessageA(window_.ReportList, LB_RESETCONTENT, 0, 0); }

void Win32Services::ReportListAppend(const char* line) {
    SendMessageA(window_.ReportList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

void Win32Services::ReportListInsert(int index, const char* line) {
    SendMessageA(window_.ReportList, LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(line));
}

int Win32Services::ReportListCount() {
    const LRESULT count = SendMessageA(window_.ReportList, LB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

// The list box copies a whole line whatever the caller's buffer, so the line
// is fetched into a buffer of its own length first and then cut to size.
void Win32Services::ReportListLine(int index, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    if (index < 0) return;
    const LRESULT length = SendMessageA(window_.ReportList, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return;  // LB_ERR: no such line

    char small[256];
    std::unique_ptr<char[]> large;
    char* text = small;
    if (static_cast<size_t>(length) >= sizeof small) {
        large.reset(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
        if (!large) return;
        text = large.get();
    }
    const LRESULT copied = SendMessageA(window_.ReportList, LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text));
    if (copied < 0 || copied > length) return;
    text[copied] = '\0';
    CopyText(buffer, size, text);
}

void Win32Services::ReportListRedraw() { UpdateWindow(window_.ReportList); }

void Win32Services::ShowMessage(const char* text, int style) { ::ShowMessage(text, style); }

void Win32Services::DrawCounters(const ScanCounters& counters) { ::DrawCounters(window_, counters); }

void Win32Services::ExitCommand() { SendMessageA(window_.mainWindow, WM_COMMAND, CMD_EXIT, 0); }

int Win32Services::StartProgram(const char* commandText) {
    return static_cast<int>(WinExec(commandText, SW_SHOWNORMAL));
}
