// The Win32 shell's own record: the main window, its report list box, its
// device context and the drawing objects of the report panel, and the
// painting routines that use them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/state.h"

// The panel's colours. Made once by WinMain before the first paint and never
// deleted: panelDC keeps the last selected brush and pen between calls.
struct Palette {
    HBRUSH faceBrush = nullptr;   // RGB(152,149,149), the panel face
    HBRUSH lightBrush = nullptr;  // RGB(211,202,202)
    HBRUSH midBrush = nullptr;    // RGB(191,191,191)
    HBRUSH darkBrush = nullptr;   // RGB(116,112,112)
    HPEN lightPen = nullptr;      // PS_SOLID, width 1, the light colour
    HPEN midPen = nullptr;        // PS_SOLID, width 1, the mid colour
    HPEN darkPen = nullptr;       // PS_SOLID, width 1, the dark colour
    HPEN nullPen = nullptr;       // PS_NULL: fills without an outline
};

struct ShellWindow {
    HWND mainWindow = nullptr;      // set from the first message WndProc receives
    HINSTANCE appInstance = nullptr;  // from the creation data on WM_CREATE
    HWND ReportList = nullptr;      // the report list box, control id 1
    HDC panelDC = nullptr;          // the main window's own DC (CS_OWNDC), never released
    HFONT reportFont = nullptr;     // the fixed-pitch "Courier" of the panel and the list
    HGDIOBJ previousFont = nullptr; // the font panelDC held before reportFont
    int32_t lineHeight = 0;         // tmHeight of reportFont: the counter lines' spacing
    Palette palette;
};

constexpr COLORREF FACE_COLOUR = RGB(152, 149, 149);
constexpr COLORREF LIGHT_COLOUR = RGB(211, 202, 202);
constexpr COLORREF MID_COLOUR = RGB(191, 191, 191);
constexpr COLORREF DARK_COLOUR = RGB(116, 112, 112);

constexpr int BEVEL_RAISED = 2;  // any other style value draws the bevel sunken
constexpr int BEVEL_SUNKEN = 1;

Palette MakePalette();

// TextOutA of text at (x, y); coordinates and length are 16-bit values.
void PaintText(HDC dc, uint16_t x, uint16_t y, const char* text);

// Fills the rectangle from (left, top) to (right, bottom), both corners
// included, with the brush selected in dc and no outline. Leaves the null pen
// selected.
void FillBox(const Palette& palette, HDC dc, uint16_t left, uint16_t top, uint16_t right,
             uint16_t bottom);

// A face of width x height pixels whose top-left pixel is (x, y), with a
// bevel of depth pixels around it, outside the face. The last brush and pen
// used stay selected.
void DrawBevelFrame(const Palette& palette, HDC dc, int x, int y, int width, int height, int depth,
                    int style);

// The four counter lines under the list, painted at once into panelDC.
void DrawCounters(const ShellWindow& window, const ScanCounters& counters);

// The whole panel: bevelled face, column header, counters; the list box is
// invalidated so that it repaints itself over the face.
void PaintReportPanel(const ShellWindow& window, const ScanCounters& counters);

// The one message box of the tool: a beep chosen by style, then a modal box
// with no owner, caption "Quendal Extractor warning" and an OK button; the
// exclamation icon for MSG_WARNING, the stop icon for every other style.
int ShowMessage(const char* text, int style);
