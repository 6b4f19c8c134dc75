// qdrive: drives the running Quendal.exe as a user would, for the end-to-end
// tests under Wine.
//
// It reads one command per line on its standard input and answers each with
// one line on its standard output: "OK" and the results, or "ERR" and the
// reason. Texts travel as double-quoted words with C escapes (\\ \" \r \n
// \t \xHH), so the test script sees the exact bytes of every window text.
//
// Everything that can open a modal window (a menu command, a button press) is
// posted, never sent: a scan or a modal dialog holds Quendal's window thread, and
// a sent message would hold the driver with it. The windows that follow are
// then waited for by polling, and every wait has a time-out in milliseconds.
//
// Commands (T is a time-out in milliseconds, ID a control or command id):
//   main T               wait for the main window (class "Quendal")
//   post ID              post the menu command ID to the main window
//   close-main           post WM_CLOSE to the main window (a close from outside)
//   query-end-session    send WM_QUERYENDSESSION to the main window; its answer
//   dialog T             wait for the preferences dialog; answers its caption
//   caption              the preferences dialog's caption
//   get ID / set ID "t"  read / replace the text of dialog control ID
//   checked ID           BM_GETCHECK of dialog control ID (0 or 1)
//   click ID             press dialog button ID (BM_CLICK, posted)
//   key ID VK            press key VK in dialog control ID (0: the dialog)
//   dialog-gone T        wait until the preferences dialog has closed
//   dialog-open          OK when the preferences dialog is still open
//   no-dialog T          OK when no preferences dialog shows up within T
//   message T            wait for a message box; answers its text
//   message-ok T         press the message box's OK and wait until it is gone
//   no-message T         OK when no message box shows up within T
//   ok-to-message T [ping]  press the dialog's OK and wait for a message
//                        box; answers the seconds from the press to the box
//                        and its text (polled every few milliseconds). With
//                        ping, WM_NULL is sent to the main window again and
//                        again meanwhile, and the answer ends with the number
//                        of answers and the longest wait for one, in ms
//   chooser "title" T    wait for the file chooser with that title
//   chooser-file "name"  type a file name into the chooser's name field
//   chooser-ok T         press the chooser's OK and wait until it is gone
//   chooser-cancel T     press the chooser's Cancel and wait until it is gone
//   list                 the report list: its line count, then each line
//   client WHICH         client area: screen x, y, width, height; WHICH is
//                        main, dialog, list (the report list) or message
//   rect WHICH           window rectangle: screen x, y, width, height
//   windows              the visible top-level windows of Quendal's process
//   exit-code T          wait for Quendal's process to end; its exit code
//   forget-chooser-dirs  clear the choosers' remembered folders (registry)
//   prefix-setup         once per Wine prefix: windows without a window manager
//   quit                 end the driver
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const DIALOG_CAPTION = "Set Quendal preferences";
const char* const MESSAGE_CAPTION = "Quendal Extractor warning";
const int POLL_MS = 30;
const int FINE_POLL_MS = 2;  // the timed wait of ok-to-message
const int FILE_NAME_EDIT_ID = 0x480;   // edt1 of the common file chooser
const int FILE_NAME_COMBO_ID = 0x47c;  // cmb13, when the name field is a combo box
const int REPORT_LIST_ID = 1;

HWND mainWindow = nullptr;
DWORD quendalPid = 0;
HWND prefDialog = nullptr;
HWND messageBox = nullptr;
HWND chooser = nullptr;

// ---- text in and out ----

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits a command line into words: bare words end at a blank, quoted words
// take the escapes that Quote writes. False on a malformed quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word += c;
                    continue;
                }
                if (i >= line.size()) return false;
                char e = line[i++];
                switch (e) {
                case 'r': word += '\r'; break;
                case 'n': word += '\n'; break;
                case 't': word += '\t'; break;
                case 'x': {
                    if (i + 1 >= line.size()) return false;
                    int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
                    if (hi < 0 || lo < 0) return false;
                    word += static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default: word += e; break;
                }
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '\n')
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

void Reply(const std::string& text) {
    fputs(text.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// ---- windows ----

const UINT ASK_TIMEOUT_MS = 10000;
bool askTimedOut = false;  // set when a window did not answer; reset per command

// SendMessage with a time-out: a busy or hung Quendal makes the command fail
// instead of holding the driver.
LRESULT Ask(HWND w, UINT message, WPARAM wParam, LPARAM lParam, bool wide = false) {
    DWORD_PTR result = 0;
    LRESULT done = wide ? SendMessageTimeoutW(w, message, wParam, lParam, SMTO_NORMAL,
                                              ASK_TIMEOUT_MS, &result)
                        : SendMessageTimeoutA(w, message, wParam, lParam, SMTO_NORMAL,
                                              ASK_TIMEOUT_MS, &result);
    if (!done) {
        askTimedOut = true;
        return -1;
    }
    return static_cast<LRESULT>(result);
}

std::string ClassOf(HWND w) {
    char name[256] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string TextOf(HWND w) {
    // WM_GETTEXT through SendMessage: the platform carries the text across
    // processes for the standard controls.
    LRESULT length = Ask(w, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return "";
    // The buffer is twice the size asked for, as a guard against a platform
    // that writes the Unicode form (see ListLine).
    std::vector<char> buffer(2 * static_cast<size_t>(length) + 4, '\0');
    Ask(w, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

// One line of a list box in another process. Wine 8 hands the Unicode text
// back unconverted to a cross-process LB_GETTEXT sent with SendMessageA
// (twice the bytes asked for), so the line is fetched in its Unicode form
// and turned into the ANSI code page here, which gives back the 8-bit bytes
// the program stored.
std::string ListLine(HWND list, WPARAM index, LRESULT length) {
    std::vector<wchar_t> wide(static_cast<size_t>(length) + 2, L'\0');
    LRESULT got = Ask(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(wide.data()), true);
    if (got < 0) return "";
    wide[static_cast<size_t>(length)] = L'\0';
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return "";
    std::vector<char> ansi(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), bytes, nullptr, nullptr);
    return std::string(ansi.data());
}

std::string CaptionOf(HWND w) {
    char text[1024] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

struct TopLevelSearch {
    const char* captionPart;  // null: every window
    bool exact;
    HWND found;
    std::vector<HWND>* all;
};

BOOL CALLBACK VisitTopLevel(HWND w, LPARAM data) {
    TopLevelSearch* search = reinterpret_cast<TopLevelSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != quendalPid || !IsWindowVisible(w)) return TRUE;
    if (search->all) {
        search->all->push_back(w);
        return TRUE;
    }
    if (ClassOf(w) != "#32770") return TRUE;
    std::string caption = CaptionOf(w);
    bool match = search->exact ? caption == search->captionPart
                               : caption.find(search->captionPart) != std::string::npos;
    if (!match) return TRUE;
    search->found = w;
    return FALSE;
}

// A visible dialog-class top-level window of Quendal's process whose caption
// equals (or contains) the text.
HWND FindQuendalDialog(const char* caption, bool exact) {
    TopLevelSearch search = {caption, exact, nullptr, nullptr};
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <typename Probe>
HWND WaitFor(int timeoutMs, Probe probe, int pollMs = POLL_MS) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND w = probe();
        if (w) return w;
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return nullptr;
        Sleep(pollMs);
    }
}

bool WaitGone(HWND w, int timeoutMs) {
    DWORD start = GetTickCount();
    while (IsWindow(w) && IsWindowVisible(w)) {
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return false;
        Sleep(POLL_MS);
    }
    return true;
}

struct ChildSearch {
    const char* className;
    bool wantText;  // only a child with a non-empty text
    HWND found;
};

BOOL CALLBACK VisitChild(HWND w, LPARAM data) {
    ChildSearch* search = reinterpret_cast<ChildSearch*>(data);
    if (!IsWindowVisible(w) || _stricmp(ClassOf(w).c_str(), search->className) != 0)
        return TRUE;
    if (search->wantText && TextOf(w).empty()) return TRUE;
    search->found = w;
    return FALSE;
}

HWND FindChild(HWND parent, const char* className, bool wantText) {
    ChildSearch search = {className, wantText, nullptr};
    EnumChildWindows(parent, VisitChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text of a message box: its static text control (id 0xFFFF on Windows;
// else the first static child that holds text, which is never the icon).
std::string MessageBoxText(HWND box) {
    HWND text = GetDlgItem(box, 0xFFFF);
    if (!text || TextOf(text).empty()) text = FindChild(box, "Static", true);
    return text ? TextOf(text) : "";
}

// The file name field of the common file chooser.
HWND ChooserNameField(HWND dialog) {
    HWND field = GetDlgItem(dialog, FILE_NAME_EDIT_ID);
    if (field && _stricmp(ClassOf(field).c_str(), "Edit") == 0) return field;
    HWND combo = GetDlgItem(dialog, FILE_NAME_COMBO_ID);
    if (combo) {
        HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
        if (!edit) {
            HWND inner = FindWindowExA(combo, nullptr, nullptr, nullptr);
            if (inner) edit = FindWindowExA(inner, nullptr, "Edit", nullptr);
        }
        if (edit) return edit;
    }
    return FindChild(dialog, "Edit", false);
}

std::string RectText(const RECT& r) {
    char text[128];
    snprintf(text, sizeof text, "OK %ld %ld %ld %ld", r.left, r.top, r.right - r.left,
             r.bottom - r.top);
    return text;
}

// ---- commands ----

int Number(const std::vector<std::string>& words, size_t index, int fallback) {
    if (index >= words.size()) return fallback;
    return static_cast<int>(strtol(words[index].c_str(), nullptr, 0));
}

bool NeedDialog(std::string& error) {
    if (prefDialog && IsWindow(prefDialog)) return true;
    error = "ERR no preferences dialog";
    return false;
}

HWND DialogControl(int id, std::string& error) {
    if (!NeedDialog(error)) return nullptr;
    HWND control = GetDlgItem(prefDialog, id);
    if (!control) error = "ERR no control " + std::to_string(id);
    return control;
}

// The window that "client" and "rect" name: main (the default), dialog,
// list or message.
HWND NamedWindow(const std::vector<std::string>& words) {
    const std::string which = words.size() > 1 ? words[1] : "main";
    if (which == "dialog") return prefDialog;
    if (which == "list") return GetDlgItem(mainWindow, REPORT_LIST_ID);
    if (which == "message") return messageBox && IsWindow(messageBox) ? messageBox : nullptr;
    return mainWindow;
}

using Words = std::vector<std::string>;

// ---- the verbs, one function each ----

std::string Main(const Words& words) {
    HWND w = WaitFor(Number(words, 1, 10000), [] { return FindWindowA("Quendal", nullptr); });
    if (!w) return "ERR no main window";
    mainWindow = w;
    GetWindowThreadProcessId(w, &quendalPid);
    char text[64];
    snprintf(text, sizeof text, "OK 0x%lx %lu", reinterpret_cast<unsigned long>(w), quendalPid);
    return text;
}

// The choosers remember the folders they were last left in; a test starts
// from none.
std::string ForgetChooserDirs(const Words&) {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");
    return "OK";
}

// The virtual display runs no window manager. Wine is told to manage the
// windows itself: it then draws their frames, captions and menu bars (so the
// screenshots show whole windows), and it does not wait, two seconds each
// time a window is hidden, for a window manager to confirm it.
std::string PrefixSetup(const Words&) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return "ERR cannot open the X11 driver key";
    const BYTE no[] = "N";
    LONG managed = RegSetValueExA(key, "Managed", 0, REG_SZ, no, sizeof no);
    LONG decorated = RegSetValueExA(key, "Decorated", 0, REG_SZ, no, sizeof no);
    RegCloseKey(key);
    return managed == ERROR_SUCCESS && decorated == ERROR_SUCCESS ? "OK" : "ERR cannot set the X11 driver values";
}

std::string Quit(const Words&) { return "OK"; }

std::string Post(const Words& words) {
    if (words.size() < 2) return "ERR post needs an id";
    PostMessageA(mainWindow, WM_COMMAND, static_cast<WPARAM>(Number(words, 1, 0)), 0);
    return "OK";
}

std::string CloseMain(const Words&) {
    PostMessageA(mainWindow, WM_CLOSE, 0, 0);
    return "OK";
}

std::string QueryEndSession(const Words&) {
    const LRESULT answer = Ask(mainWindow, WM_QUERYENDSESSION, 0, 0);
    return "OK " + std::to_string(answer);
}

std::string Dialog(const Words& words) {
    HWND w = WaitFor(Number(words, 1, 10000), [] { return FindQuendalDialog(DIALOG_CAPTION, false); });
    if (!w) return "ERR no preferences dialog";
    prefDialog = w;
    return "OK " + Quote(CaptionOf(w));
}

std::string Caption(const Words&) {
    std::string error;
    if (!NeedDialog(error)) return error;
    return "OK " + Quote(CaptionOf(prefDialog));
}

// get, set, checked and click: the dialog control that words[1] names, or
// the error of a missing id, dialog or control.
HWND NamedControl(const Words& words, std::string& error) {
    if (words.size() < 2) {
        error = "ERR " + words[0] + " needs an id";
        return nullptr;
    }
    return DialogControl(Number(words, 1, 0), error);
}

std::string Get(const Words& words) {
    std::string error;
    HWND control = NamedControl(words, error);
    return control ? "OK " + Quote(TextOf(control)) : error;
}

std::string Set(const Words& words) {
    std::string error;
    HWND control = NamedControl(words, error);
    if (!control) return error;
    if (words.size() < 3) return "ERR set needs a text";
    Ask(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(words[2].c_str()));
    return "OK";
}

std::string Checked(const Words& words) {
    std::string error;
    HWND control = NamedControl(words, error);
    return control ? "OK " + std::to_string(Ask(control, BM_GETCHECK, 0, 0)) : error;
}

std::string Click(const Words& words) {
    std::string error;
    HWND control = NamedControl(words, error);
    if (!control) return error;
    PostMessageA(control, BM_CLICK, 0, 0);
    return "OK";
}

// A key pressed in a dialog control (0: the dialog itself), posted so that
// the dialog's own message loop sees it, as it sees typing.
std::string Key(const Words& words) {
    std::string error;
    if (words.size() < 3) return "ERR key needs a control id and a key code";
    if (!NeedDialog(error)) return error;
    int id = Number(words, 1, 0);
    HWND target = id == 0 ? prefDialog : GetDlgItem(prefDialog, id);
    if (!target) return "ERR no control " + std::to_string(id);
    WPARAM key = static_cast<WPARAM>(Number(words, 2, 0));
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 1 | (3u << 30));
    return "OK";
}

std::string DialogGone(const Words& words) {
    if (!prefDialog) return "ERR no preferences dialog";
    if (!WaitGone(prefDialog, Number(words, 1, 10000))) return "ERR dialog still open";
    prefDialog = nullptr;
    return "OK";
}

std::string DialogOpen(const Words&) {
    std::string error;
    if (!NeedDialog(error)) return error;
    return IsWindowVisible(prefDialog) ? "OK" : "ERR dialog not visible";
}

std::string NoDialog(const Words& words) {
    HWND w = WaitFor(Number(words, 1, 1000), [] { return FindQuendalDialog(DIALOG_CAPTION, false); });
    return w ? "ERR preferences dialog " + Quote(CaptionOf(w)) : "OK";
}

std::string Message(const Words& words) {
    HWND w = WaitFor(Number(words, 1, 10000), [] { return FindQuendalDialog(MESSAGE_CAPTION, true); });
    if (!w) return "ERR no message box";
    messageBox = w;
    return "OK " + Quote(MessageBoxText(w));
}

std::string MessageOk(const Words& words) {
    if (!messageBox || !IsWindow(messageBox)) return "ERR no message box";
    HWND ok = GetDlgItem(messageBox, IDOK);
    if (!ok) return "ERR message box without OK";
    PostMessageA(ok, BM_CLICK, 0, 0);
    if (!WaitGone(messageBox, Number(words, 1, 10000))) return "ERR message box stays";
    messageBox = nullptr;
    return "OK";
}

std::string OkToMessage(const Words& words) {
    std::string error;
    HWND ok = DialogControl(IDOK, error);
    if (!ok) return error;
    const int timeout = Number(words, 1, 10000);
    const bool ping = words.size() > 2 && words[2] == "ping";
    LARGE_INTEGER frequency, pressed;
    QueryPerformanceFrequency(&frequency);
    const auto since = [&frequency](const LARGE_INTEGER& then) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - then.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    int answers = 0;
    double longest = 0;
    QueryPerformanceCounter(&pressed);
    PostMessageA(ok, BM_CLICK, 0, 0);
    HWND w = WaitFor(timeout, [&] {
        HWND box = FindQuendalDialog(MESSAGE_CAPTION, true);
        if (box || !ping) return box;
        LARGE_INTEGER sent;
        QueryPerformanceCounter(&sent);
        DWORD_PTR result = 0;
        if (SendMessageTimeoutA(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(timeout), &result)) {
            ++answers;
            const double wait = since(sent);
            if (wait > longest) longest = wait;
        }
        return box;
    }, FINE_POLL_MS);
    const double seconds = since(pressed);
    if (!w) return "ERR no message box";
    messageBox = w;
    prefDialog = nullptr;
    char figures[96];
    snprintf(figures, sizeof figures, "%.3f", seconds);
    std::string reply = std::string("OK ") + figures + " " + Quote(MessageBoxText(w));
    if (ping) {
        snprintf(figures, sizeof figures, " %d %.0f", answers, longest * 1000);
        reply += figures;
    }
    return reply;
}

std::string NoMessage(const Words& words) {
    HWND w = WaitFor(Number(words, 1, 1000), [] { return FindQuendalDialog(MESSAGE_CAPTION, true); });
    if (w) return "ERR message box " + Quote(MessageBoxText(w));
    return "OK";
}

std::string Chooser(const Words& words) {
    if (words.size() < 2) return "ERR chooser needs a title";
    std::string title = words[1];
    HWND w = WaitFor(Number(words, 2, 10000), [&title] { return FindQuendalDialog(title.c_str(), true); });
    if (!w) return "ERR no chooser " + Quote(title);
    chooser = w;
    return "OK " + Quote(CaptionOf(w));
}

std::string ChooserFile(const Words& words) {
    if (!chooser || !IsWindow(chooser)) return "ERR no chooser";
    if (words.size() < 2) return "ERR chooser-file needs a name";
    HWND field = ChooserNameField(chooser);
    if (!field) return "ERR chooser without a name field";
    Ask(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(words[1].c_str()));
    return "OK " + Quote(TextOf(field));
}

// chooser-ok and chooser-cancel: the button pressed, the chooser gone.
std::string CloseChooser(const Words& words, bool ok) {
    if (!chooser || !IsWindow(chooser)) return "ERR no chooser";
    HWND button = GetDlgItem(chooser, ok ? IDOK : IDCANCEL);
    if (!button) return ok ? "ERR chooser without OK" : "ERR chooser without Cancel";
    PostMessageA(button, BM_CLICK, 0, 0);
    if (!WaitGone(chooser, Number(words, 1, 10000))) return "ERR chooser stays";
    chooser = nullptr;
    return "OK";
}

std::string ChooserOk(const Words& words) { return CloseChooser(words, true); }

std::string ChooserCancel(const Words& words) { return CloseChooser(words, false); }

std::string List(const Words&) {
    HWND list = GetDlgItem(mainWindow, REPORT_LIST_ID);
    if (!list) return "ERR no report list";
    LRESULT count = Ask(list, LB_GETCOUNT, 0, 0);
    if (count < 0) return "ERR LB_GETCOUNT failed";
    std::string reply = "OK " + std::to_string(count);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = Ask(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) return "ERR LB_GETTEXTLEN failed at " + std::to_string(i);
        reply += " " + Quote(ListLine(list, static_cast<WPARAM>(i), length));
    }
    return reply;
}

std::string Client(const Words& words) {
    HWND w = NamedWindow(words);
    if (!w) return "ERR no such window";
    RECT r;
    GetClientRect(w, &r);
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    OffsetRect(&r, origin.x, origin.y);
    return RectText(r);
}

std::string Rect(const Words& words) {
    HWND w = NamedWindow(words);
    if (!w) return "ERR no such window";
    RECT r;
    GetWindowRect(w, &r);
    return RectText(r);
}

std::string Windows(const Words&) {
    std::vector<HWND> all;
    TopLevelSearch search = {nullptr, false, nullptr, &all};
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
    std::string reply = "OK " + std::to_string(all.size());
    for (HWND w : all) {
        std::string entry = ClassOf(w) + " | " + CaptionOf(w);
        if (ClassOf(w) == "#32770") {
            std::string text = MessageBoxText(w);
            if (!text.empty()) entry += " | " + text;
        }
        reply += " " + Quote(entry);
    }
    return reply;
}

std::string ExitCode(const Words& words) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, quendalPid);
    if (!process) return "OK gone";  // already ended and reaped
    DWORD wait = WaitForSingleObject(process, static_cast<DWORD>(Number(words, 1, 10000)));
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (wait != WAIT_OBJECT_0) return "ERR still running";
    return "OK " + std::to_string(code);
}

// ---- the table of verbs ----

struct Verb {
    const char* name;
    bool needsMain;  // only once "main" has found the main window
    std::string (*run)(const Words& words);
};

const Verb VERBS[] = {
    {"main", false, Main},
    {"forget-chooser-dirs", false, ForgetChooserDirs},
    {"prefix-setup", false, PrefixSetup},
    {"quit", false, Quit},
    {"post", true, Post},
    {"close-main", true, CloseMain},
    {"query-end-session", true, QueryEndSession},
    {"dialog", true, Dialog},
    {"caption", true, Caption},
    {"get", true, Get},
    {"set", true, Set},
    {"checked", true, Checked},
    {"click", true, Click},
    {"key", true, Key},
    {"dialog-gone", true, DialogGone},
    {"dialog-open", true, DialogOpen},
    {"no-dialog", true, NoDialog},
    {"message", true, Message},
    {"message-ok", true, MessageOk},
    {"ok-to-message", true, OkToMessage},
    {"no-message", true, NoMessage},
    {"chooser", true, Chooser},
    {"chooser-file", true, ChooserFile},
    {"chooser-ok", true, ChooserOk},
    {"chooser-cancel", true, ChooserCancel},
    {"list", true, List},
    {"client", true, Client},
    {"rect", true, Rect},
    {"windows", true, Windows},
    {"exit-code", true, ExitCode},
};

std::string Run(const Words& words) {
    for (const Verb& verb : VERBS) {
        if (words[0] != verb.name) continue;
        if (verb.needsMain && !mainWindow) return "ERR no main window yet (use main)";
        return verb.run(words);
    }
    if (!mainWindow) return "ERR no main window yet (use main)";
    return "ERR unknown command " + Quote(words[0]);
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::string line;
    int c;
    for (;;) {
        line.clear();
        while ((c = fgetc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
        if (line.empty() && c == EOF) break;
        std::vector<std::string> words;
        if (!SplitWords(line, words)) {
            Reply("ERR malformed command");
            continue;
        }
        if (words.empty()) continue;
        askTimedOut = false;
        std::string answer = Run(words);
        Reply(askTimedOut ? "ERR Quendal did not answer within " +
                                std::to_string(ASK_TIMEOUT_MS) + " ms"
                          : answer);
        if (words[0] == "quit") break;
    }
    return 0;
}
