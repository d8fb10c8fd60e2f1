/* Resource and control ids of the Windows dialog, shared by the resource
   script and the C++ sources (so plain C preprocessor text only). */
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_MAIN 103
#define IDR_MAINFRAME 128

/* Main dialog controls; IDOK (Execute) and IDCANCEL (Exit) are the system's. */
#define IDC_MIDI_IN 1000
#define IDC_MIDI_OUT 1001
#define IDC_PROGRESS 1002
#define IDC_STATUS 1003
#define IDC_RESCAN 1004
#define IDC_PICTURE 1005
#define IDC_STEP 1006

/* About box: the name field. */
#define IDC_ABOUT_NAME 1003

/* The About item of the system menu; commands compare (id & 0xFFF0). */
#define IDM_ABOUTBOX 0x0010
