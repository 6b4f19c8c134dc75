// The tool's one message box.
#include "engine/shell_services.h"
#include "shell/shell_window.h"

int ShowMessage(const char* text, int style) {
    // The style is also the platform's sound value: 0x30 exclamation, 0x40 asterisk.
    MessageBeep(static_cast<UINT>(style));
    const UINT icon = style == MSG_WARNING ? MB_ICONEXCLAMATION : MB_ICONHAND;
    return MessageBoxA(nullptr, text, "Quendal Extractor warning", icon | MB_OK);
}
