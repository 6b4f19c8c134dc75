// Resource and control ids of Quendal.exe, shared by the resource script and
// the Win32 code. The values are fixed: the end-to-end driver relies on them.
#pragma once

// Menu commands of MioMenu (the WM_COMMAND wParam of each item).
#define CMD_EXIT 1
#define CMD_SET_PREFERENCES 2
#define CMD_LOAD_PREFERENCES 3
#define CMD_START_EXTRACTION 4
#define CMD_SAVE_PREFERENCES 5
#define CMD_ABOUT 7

// The report list box in the main window.
#define IDC_REPORT_LIST 1

// Controls of DLG_SET_PREF. OK and Abort are the platform's IDOK and IDCANCEL.
#define IDC_PREF_OK 1
#define IDC_PREF_ABORT 2
#define IDC_INBOX_PATH 101
#define IDC_INBOX_BROWSE 102
#define IDC_PGN_PATH 103
#define IDC_PGN_BROWSE 104
#define IDC_MAIL_MICROSOFT 105
#define IDC_MAIL_NETSCAPE 106
#define IDC_MAIL_EUDORA 107
#define IDC_OPEN_CREATE 108
#define IDC_OPEN_APPEND 109
#define IDC_SUBJECT_TEXT 110
#define IDC_STRIP_RECENT_TAGS 111
#define IDC_PROGRAM_BROWSE 112
#define IDC_NICKNAME 113
#define IDC_PGN_ONLY 114
#define IDC_PROGRAM_PATH 115
#define IDC_COMMAND_LINE 116
#define IDC_RUN_PROGRAM 117
#define IDC_EXIT_AFTER_RUN 118
#define IDC_DATE_FILTER 119
#define IDC_DATE_TODAY 120
#define IDC_DATE_SINCE_LAST_SCAN 121
#define IDC_LAST_SCAN_TIME 122
#define IDC_MIN_OPPONENT_RATE 123
#define IDC_SKIP_ABORTED 124
#define IDC_GROUP_IMPORT_ONLY 125
#define IDC_GROUP_INBOX 126
#define IDC_GROUP_PGN 127
#define IDC_GROUP_PROGRAM 128
#define IDC_GROUP_NICKNAME 129

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
