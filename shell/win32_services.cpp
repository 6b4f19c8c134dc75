#include "shell/win32_services.h"

#include <memory>
#include <new>

#include "engine/text.h"
#include "resources/resource.h"

namespace {

// The list box's room grows by the lines it holds (at least this many), so
// that a list of n lines is reallocated about log n times instead of every
// few lines.
constexpr int LIST_ROOM_STEP = 1024;
constexpr int LIST_LINE_BYTES = 64;  // string room per line: a game line and its NUL

// At most this many messages are handled in one look at the queue, so that a
// window that never validates its paint cannot hold the scan.
constexpr int LOOK_LIMIT = 100;

}  // namespace

void Win32Services::BeginScan() {
    scanning_ = true;
    quitSeen_ = false;
    shownAt_ = lookedAt_ = GetTickCount() - PAINT_INTERVAL;
}

void Win32Services::EndScan() {
    ShowNow(true);
    scanning_ = false;
    if (quitSeen_) {
        quitSeen_ = false;
        PostQuitMessage(static_cast<int>(quitCode_));
    }
}

void Win32Services::PanelRepainted() {
    if (scanning_) ShowNow(true);
}

// The list box paints itself after every addition and updates its scroll bar
// each time; during a scan that costs far more than the scan itself, so its
// painting is held from the first addition until the next showing. changed
// is the index of the line that is being added.
void Win32Services::HoldListPainting(int changed) {
    if (listHeld_) {
        if (changed < firstChanged_) firstChanged_ = changed;
        return;
    }
    SendMessageA(window_.ReportList, WM_SETREDRAW, FALSE, 0);
    listHeld_ = true;
    firstChanged_ = changed;
    topWhenHeld_ = SendMessageA(window_.ReportList, LB_GETTOPINDEX, 0, 0);
}

// Whether the lines the held list box shows are other than those it showed
// when it was held: a line was added within or above its page, or the page
// has moved. Lines added below the page change only the scroll bar, which
// the list box updates itself when its painting comes back.
bool Win32Services::PageChanged() {
    HWND list = window_.ReportList;
    if (SendMessageA(list, LB_GETTOPINDEX, 0, 0) != topWhenHeld_) return true;
    RECT row, client;
    if (SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(firstChanged_),
                     reinterpret_cast<LPARAM>(&row)) == LB_ERR) {
        return true;
    }
    GetClientRect(list, &client);
    return row.top < client.bottom;
}

void Win32Services::Grow(int count) {
    if (count <= room_) return;
    const int more = lines_ > LIST_ROOM_STEP ? lines_ : LIST_ROOM_STEP;
    const LRESULT room = SendMessageA(window_.ReportList, LB_INITSTORAGE, static_cast<WPARAM>(more),
                                      static_cast<LPARAM>(more) * LIST_LINE_BYTES);
    // A list box that could not make the room is asked again only after
    // another step of lines.
    room_ = room > 0 ? static_cast<int>(room) : count + more;
}

// whole: the list box is repainted whole, its frame and scroll bar too (for
// the last showing of a scan); otherwise only when its page has changed.
void Win32Services::ShowNow(bool whole) {
    if (listHeld_) {
        const bool repaint = whole || PageChanged();
        SendMessageA(window_.ReportList, WM_SETREDRAW, TRUE, 0);
        listHeld_ = false;
        if (repaint) {
            RedrawWindow(window_.ReportList, nullptr, nullptr,
                         RDW_INVALIDATE | (whole ? RDW_FRAME : 0) | RDW_UPDATENOW);
        }
    }
    if (countersWaiting_) {
        ::DrawCounters(window_, counters_);
        countersWaiting_ = false;
    }
    shownAt_ = GetTickCount();
}

void Win32Services::Heartbeat() {
    const DWORD now = GetTickCount();
    if (now - shownAt_ >= PAINT_INTERVAL) ShowNow(false);
    if (now - lookedAt_ >= LOOK_INTERVAL) {
        lookedAt_ = now;
        AnswerQueue();
    }
}

// Dispatches what waits in the queue, as the message loop would: paints,
// timers, a close, the menu (the shell ignores the commands that would
// disturb the scan). A quit request stops the looks; EndScan posts it again
// for the message loop.
void Win32Services::AnswerQueue() {
    if (quitSeen_) return;
    MSG message;
    for (int n = 0; n < LOOK_LIMIT && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (message.message == WM_QUIT) {
            quitSeen_ = true;
            quitCode_ = message.wParam;
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32Services::ReportListEmpty() {
    SendMessageA(window_.ReportList, LB_RESETCONTENT, 0, 0);
    lines_ = 0;
    room_ = 0;
}

void Win32Services::ReportListAppend(const char* line) {
    if (scanning_) HoldListPainting(lines_);
    Grow(lines_ + 1);
    const LRESULT at = SendMessageA(window_.ReportList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    if (at >= 0) lines_ = static_cast<int>(at) + 1;
}

void Win32Services::ReportListInsert(int index, const char* line) {
    if (scanning_) HoldListPainting(index < 0 || index > lines_ ? lines_ : index);
    Grow(lines_ + 1);
    const LRESULT at = SendMessageA(window_.ReportList, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                    reinterpret_cast<LPARAM>(line));
    if (at >= 0) ++lines_;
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

void Win32Services::ReportListRedraw() {
    if (scanning_) Heartbeat();
    else UpdateWindow(window_.ReportList);
}

// What the scan has done so far is on screen before the box appears.
void Win32Services::ShowMessage(const char* text, int style) {
    ShowNow(true);
    ::ShowMessage(text, style);
}

void Win32Services::DrawCounters(const ScanCounters& counters) {
    if (!scanning_) {
        ::DrawCounters(window_, counters);
        return;
    }
    counters_ = counters;
    countersWaiting_ = true;
    Heartbeat();
}

void Win32Services::ExitCommand() { SendMessageA(window_.mainWindow, WM_COMMAND, CMD_EXIT, 0); }

int Win32Services::StartProgram(const char* commandText) {
    return static_cast<int>(WinExec(commandText, SW_SHOWNORMAL));
}
