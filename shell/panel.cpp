// Painting of the report panel: everything goes through the main window's own
// device context, on WM_PAINT and straight from the scan, which has the
// counters repainted while it runs (at most about ten times a second).
#include <cstring>

#include "engine/shell_services.h"
#include "shell/shell_window.h"

namespace {

const char* const COLUMN_HEADER = "White Player       Black Player        Game       Result";
const uint16_t COLUMN_HEADER_X = 15;  // the list box's left edge
const uint16_t COLUMN_HEADER_Y = 11;
const uint16_t COUNTERS_X = 10;
const int COUNTERS_Y = 263;
const int FACE_INSET = 3;  // the bevel's depth: the face ends this far inside the client area

void Select(HDC dc, HBRUSH brush, HPEN pen) {
    SelectObject(dc, brush);
    SelectObject(dc, pen);
}

void Quad(HDC dc, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    const POINT points[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    Polygon(dc, points, 4);
}

}  // namespace

Palette MakePalette() {
    Palette palette;
    palette.faceBrush = CreateSolidBrush(FACE_COLOUR);
    palette.lightBrush = CreateSolidBrush(LIGHT_COLOUR);
    palette.midBrush = CreateSolidBrush(MID_COLOUR);
    palette.darkBrush = CreateSolidBrush(DARK_COLOUR);
    palette.lightPen = CreatePen(PS_SOLID, 1, LIGHT_COLOUR);
    palette.midPen = CreatePen(PS_SOLID, 1, MID_COLOUR);
    palette.darkPen = CreatePen(PS_SOLID, 1, DARK_COLOUR);
    palette.nullPen = CreatePen(PS_NULL, 1, RGB(0, 0, 0));
    return palette;
}

void PaintText(HDC dc, uint16_t x, uint16_t y, const char* text) {
    TextOutA(dc, x, y, text, static_cast<uint16_t>(std::strlen(text)));
}

// A rectangle drawn with the null pen comes out one pixel narrower and one
// lower than its bounds, hence the + 2 for inclusive corners.
void FillBox(const Palette& palette, HDC dc, uint16_t left, uint16_t top, uint16_t right,
             uint16_t bottom) {
    SelectObject(dc, palette.nullPen);
    Rectangle(dc, left, top, right + 2, bottom + 2);
}

void DrawBevelFrame(const Palette& palette, HDC dc, int x, int y, int w, int h, int d, int style) {
    const bool raised = style == BEVEL_RAISED;
    SelectObject(dc, palette.faceBrush);
    FillBox(palette, dc, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
            static_cast<uint16_t>(x + w - 1), static_cast<uint16_t>(y + h - 1));

    // top
    if (raised) Select(dc, palette.midBrush, palette.midPen);
    else Select(dc, palette.darkBrush, palette.darkPen);
    Quad(dc, x - d, y - d, x + w + d - 1, y - d, x + w, y - 1, x - 1, y - 1);
    // right
    if (raised) Select(dc, palette.darkBrush, palette.darkPen);
    else Select(dc, palette.lightBrush, palette.lightPen);
    Quad(dc, x + w, y, x + w + d - 1, y - d, x + w + d - 1, y + h + d, x + w, y + h + d);
    // bottom
    if (raised) Select(dc, palette.darkBrush, palette.darkPen);
    else Select(dc, palette.midBrush, palette.midPen);
    Quad(dc, x, y + h, x + w - 1, y + h, x + w + d - 1, y + h + d, x - d, y + h + d);
    // left
    if (raised) Select(dc, palette.lightBrush, palette.lightPen);
    else Select(dc, palette.darkBrush, palette.darkPen);
    Quad(dc, x - d, y - d, x - 1, y - 1, x - 1, y + h, x - d, y + h + d);
}

// Every line is a label and a value of at least four digits. A value can be
// longer than the one it replaces and then shorter again, so each line is
// drawn over its whole row of the face, up to the bevel, in the face colour:
// nothing of an earlier, longer value can remain.
void DrawCounters(const ShellWindow& window, const ScanCounters& counters) {
    if (window.panelDC == nullptr) return;
    RECT client;
    GetClientRect(window.mainWindow, &client);
    SetBkColor(window.panelDC, FACE_COLOUR);
    char line[COUNTER_LINE_BUFFER];
    for (int k = 0; k < COUNTER_LINE_COUNT; ++k) {
        FormatCounterLine(k, counters, line, sizeof line);
        const int y = COUNTERS_Y + k * window.lineHeight;
        const RECT row = {COUNTERS_X, y, client.right - FACE_INSET, y + window.lineHeight};
        ExtTextOutA(window.panelDC, COUNTERS_X, y, ETO_OPAQUE, &row, line,
                    static_cast<UINT>(std::strlen(line)), nullptr);
    }
}

// The face fill also covers the list box's rectangle (the main window has no
// WS_CLIPCHILDREN), so the list box is invalidated whole afterwards, its
// frame and scroll bar included.
void PaintReportPanel(const ShellWindow& window, const ScanCounters& counters) {
    if (window.panelDC == nullptr) return;
    RECT client;
    GetClientRect(window.mainWindow, &client);
    DrawBevelFrame(window.palette, window.panelDC, client.left + FACE_INSET, client.top + FACE_INSET,
                   client.right - client.left - 2 * FACE_INSET,
                   client.bottom - client.top - 2 * FACE_INSET, FACE_INSET, BEVEL_RAISED);
    SetBkColor(window.panelDC, FACE_COLOUR);
    PaintText(window.panelDC, COLUMN_HEADER_X, COLUMN_HEADER_Y, COLUMN_HEADER);
    DrawCounters(window, counters);
    RedrawWindow(window.ReportList, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}
