/*
 * The monitor's plug-in interface: what an outside plug-in (a shared
 * library "*.so" in the folder LumoraPlugins next to the program) builds
 * against. A plug-in exports the entry points below under exactly these
 * names with C linkage; only LumoraPluginFnkVersion and LumoraPluginFnkInit
 * are required.
 *
 * Records keep the field order of the monitor's 32-bit plug-in records;
 * every pointer-sized field is 64 bits wide and 8-byte aligned, with the
 * padding words written out. All numbers are little-endian. Every record
 * the host hands over starts with its size in bytes and is zeroed before
 * the host fills its own fields; records a plug-in returns carry the size
 * this header gives, and the host stops reading an array at the first
 * record whose size differs. Texts are NUL-terminated Windows-1252 bytes
 * and must stay valid until the plug-in's next call.
 */
#ifndef LUMORA_PLUGIN_API_H
#define LUMORA_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A window of the host (a QWidget* in this build), the parent of dialogs. */
typedef void* LumoraWindow;

/* Version: the host zeroes the record, then sets size, host version and
 * host capabilities; the plug-in names itself. */
typedef struct PluginVersionInfo {
    uint32_t size; /* 160 */
    uint32_t padding0;
    const char* name; /* required */
    const char* publisher; /* required */
    const char* version; /* required */
    const char* description; /* optional */
    uint32_t reserved0;
    uint32_t featureFlags; /* LUMORA_PLUGIN_FEATURE_... */
    uint8_t reserved1[12];
    uint32_t padding1;
    const char* hostVersion; /* "%d.%02d" of the monitor's version */
    uint32_t reserved2;
    uint32_t hostCapabilities; /* LUMORA_HOST_... ; a plug-in declines an offer by clearing its bit */
    uint8_t reserved3[80];
} PluginVersionInfo;

#define LUMORA_PLUGIN_FEATURE_DEBUG_CONSOLE 0x00000001u /* open the debug console and load me again */
#define LUMORA_PLUGIN_FEATURE_ACCEPTED_BITS 0x0000001Eu /* accepted, without effect */
#define LUMORA_PLUGIN_FEATURE_LIN 0x01000000u

#define LUMORA_HOST_SIGNAL_VIEW 0x00000004u
#define LUMORA_HOST_CAN_FD 0x00000008u
#define LUMORA_HOST_RETITLE_COLUMNS 0x00000010u
#define LUMORA_HOST_CAPABILITIES 0x0000001Fu
#define LUMORA_HOST_LIN_MODE 0x01000000u

/* A column of the frame list (display columns, and the two standard
 * columns a plug-in retitles: only size, title and longTitle are read). */
typedef struct PluginColumnInfo {
    uint32_t size; /* 56 */
    uint32_t padding0;
    const char* title; /* null or empty: "?" */
    const char* longTitle; /* text conversion headers and send list; null or empty: the title */
    uint32_t widthPixels; /* cut to 1000 */
    int32_t widthChars; /* text conversion; cut to 60; negative: left-aligned */
    uint32_t flags; /* LUMORA_COLUMN_... */
    uint8_t reserved[20];
} PluginColumnInfo;

#define LUMORA_COLUMN_ALIGN_MASK 0x0003u /* 0 or 3 left, 1 centre, 2 right */
#define LUMORA_COLUMN_FIXED_FONT 0x0010u
#define LUMORA_COLUMN_EDITABLE 0x8000u

/* Init: the host zeroes the record and sets the size; the plug-in fills the rest. */
typedef struct PluginInitInfo {
    uint32_t size; /* 120 */
    uint32_t initFlags; /* LUMORA_INIT_... */
    uint32_t privateMemorySize; /* per frame, at most 128 */
    uint32_t columnCount; /* display columns, cut to 40 */
    const PluginColumnInfo* columns;
    uint32_t reserved0;
    uint32_t iconCount; /* cut to 1000 */
    const char* const* icons; /* image file paths, appended to the frame list's images */
    uint32_t retitleCount; /* cut to 2 */
    uint32_t padding0;
    const PluginColumnInfo* retitleColumns; /* 0: the "Description" column, 1: the "Text" column */
    const char* message; /* shown on success, appended to the error text on failure */
    uint8_t reserved1[56];
} PluginInitInfo;

#define LUMORA_INIT_NO_SETUP_DIALOG 0x002u
#define LUMORA_INIT_NO_SENDLIST_EDITOR 0x010u
#define LUMORA_INIT_NO_ANALYSIS_BY_DEFAULT 0x020u
#define LUMORA_INIT_DETAIL_VIEW 0x040u
#define LUMORA_INIT_CAN_FD 0x080u
#define LUMORA_INIT_KEYS_STATIC_ROWS 0x100u
#define LUMORA_INIT_RETITLES_COLUMNS 0x200u

/* The frame a call is about; built and owned by the caller. */
typedef struct CPluginContext {
    uint32_t size; /* 120 */
    uint32_t contextValue; /* the plug-in's GetContext answer for the caller's use */
    uint32_t flags; /* LUMORA_CONTEXT_... */
    uint32_t padding0;
    void* frame; /* 72-byte frame record (a CMSG_X without its time stamp) */
    void* timeRecord; /* 20-byte frame time record */
    void* privateMemory; /* or null */
    uint32_t privateMemorySize;
    uint32_t result1; /* set by Analyze: static view row time-out in ms */
    uint32_t result2; /* set by Analyze: static view row key (LUMORA_INIT_KEYS_STATIC_ROWS) */
    uint8_t reserved[68];
} CPluginContext;

#define LUMORA_CONTEXT_SCROLLING_VIEW 0x00000001u
#define LUMORA_CONTEXT_STATIC_VIEW 0x00000002u
#define LUMORA_CONTEXT_TEXT_CONVERSION 0x00000004u
#define LUMORA_CONTEXT_SEND_LIST 0x00000010u
#define LUMORA_CONTEXT_LOG_VIEW_LOADING 0x00000020u
#define LUMORA_CONTEXT_TRIGGER_START 0x00010000u
#define LUMORA_CONTEXT_TRIGGER_END 0x00020000u
#define LUMORA_CONTEXT_CELLS 0x00100000u
#define LUMORA_CONTEXT_TOOL_TIP 0x00200000u
#define LUMORA_CONTEXT_LINE_COUNT_ONLY 0x00400000u
#define LUMORA_CONTEXT_CLEARED_BEFORE_ANALYZE 0x10000000u
#define LUMORA_CONTEXT_FIRST_FRAME 0x80000000u

/* GetContext indexes. */
#define LUMORA_CONTEXT_INDEX_RECEIVE 0u
#define LUMORA_CONTEXT_INDEX_BACKGROUND_CONVERSION 1u
#define LUMORA_CONTEXT_INDEX_CONVERSION 2u
#define LUMORA_CONTEXT_INDEX_SEND_LIST 3u

/* One cell returned by GetDisplay; display columns first, then at most two
 * texts for the retitled standard columns. */
typedef struct PluginColumnValue {
    uint32_t size; /* 56 */
    uint32_t padding0;
    const char* text;
    const char* toolTip;
    uint32_t reserved0[2];
    int32_t icon; /* 1..icon count: that icon; 0 none */
    uint8_t reserved1[20];
} PluginColumnValue;

#define LUMORA_DETAIL_MAX_ROWS 99

/* One column of the signal view: rowCount texts follow the count. */
typedef struct PluginDetailColumn {
    uint32_t rowCount; /* 100 or more are cut to 99 */
    uint32_t padding0;
    const char* rows[LUMORA_DETAIL_MAX_ROWS]; /* only rowCount entries are read */
} PluginDetailColumn;

typedef struct PluginDetailInfo {
    uint32_t size; /* 112 */
    uint32_t columnCount; /* 1..4; 0: no detail */
    uint32_t lineCount; /* text lines the frame's row needs, 0: no wish */
    uint32_t padding0;
    const PluginDetailColumn* columns[4];
    uint8_t reserved[64];
} PluginDetailInfo;

/* The client area of the page that asks for the setup dialog. */
typedef struct PluginSetupInfo {
    uint32_t size; /* 56 */
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint8_t reserved[36];
} PluginSetupInfo;

/* A send-list entry handed to EditSendlistDlg. */
typedef struct PluginSendlistEntry {
    uint32_t size; /* 128 */
    uint32_t padding0;
    LumoraWindow listWindow; /* parent for the dialog */
    uint32_t reserved0;
    int32_t listLeft, listTop, listWidth, listHeight;
    int32_t cellLeft, cellTop, cellWidth, cellHeight;
    uint8_t reserved1[20];
    uint16_t one; /* 1 */
    uint16_t attributeFlags; /* in/out; 0x0400: no bit-rate switch */
    uint32_t row;
    uint32_t column; /* among the plug-in's columns, 0 = first */
    uint32_t padding1;
    const char* cellText;
    void* frame; /* in/out: copy of the entry's 72-byte frame */
    char* description; /* in/out: a non-empty text returned here becomes the description */
    uint32_t value; /* in/out */
    uint8_t reserved2[12];
} PluginSendlistEntry;

/* Notify codes. */
#define LUMORA_NOTIFY_BOUND 0x20000000u
#define LUMORA_NOTIFY_UNBINDING 0x40000000u
#define LUMORA_NOTIFY_EXIT 0x80000000u
#define LUMORA_NOTIFY_START 0x00000001u /* also resumed, and log files start loading */
#define LUMORA_NOTIFY_START_TRIGGERED 0x00000011u
#define LUMORA_NOTIFY_PAUSED 0x00000002u
#define LUMORA_NOTIFY_STOPPED 0x00000000u
#define LUMORA_NOTIFY_CLEARED 0x00000004u
#define LUMORA_NOTIFY_OUT_ANALYZE 0x1u /* out bit 0 of start: analyse frames */
#define LUMORA_NOTIFY_OUT_END_EVERY_FRAME 0x4u /* out bit 2: evaluate the trigger end for every frame */

/* Entry points. */
typedef uint32_t (*LumoraPluginFnkVersion_t)(PluginVersionInfo* info);
typedef uint32_t (*LumoraPluginFnkInit_t)(PluginInitInfo* info);
typedef void (*LumoraPluginFnkNotify_t)(uint32_t code, uint32_t parameter, uint32_t* inOut);
typedef void (*LumoraPluginFnkAnalyze_t)(CPluginContext* context);
typedef uint32_t (*LumoraPluginFnkGetDisplay_t)(CPluginContext* context, uint32_t* count, PluginColumnValue** values);
typedef uint32_t (*LumoraPluginFnkGetDetailText_t)(CPluginContext* context, PluginDetailInfo** detail);
typedef void (*LumoraPluginFnkLoadSettings_t)(const char* profilePath, const char* section);
typedef void (*LumoraPluginFnkSaveSettings_t)(const char* profilePath, const char* section);
typedef void (*LumoraPluginFnkReloadSettings_t)(void* settings);
typedef uint32_t (*LumoraPluginFnkGetContext_t)(uint32_t index);
typedef int32_t (*LumoraPluginFnkDoSetupDlg_t)(LumoraWindow parent, PluginSetupInfo* setup, uint32_t* size,
                                               void** data);
typedef int32_t (*LumoraPluginFnkEditSendlistDlg_t)(PluginSendlistEntry* entry);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(PluginVersionInfo) == 160 && offsetof(PluginVersionInfo, name) == 8 &&
              offsetof(PluginVersionInfo, description) == 32 && offsetof(PluginVersionInfo, featureFlags) == 44 &&
              offsetof(PluginVersionInfo, hostVersion) == 64 && offsetof(PluginVersionInfo, hostCapabilities) == 76);
static_assert(sizeof(PluginColumnInfo) == 56 && offsetof(PluginColumnInfo, title) == 8 &&
              offsetof(PluginColumnInfo, longTitle) == 16 && offsetof(PluginColumnInfo, widthPixels) == 24 &&
              offsetof(PluginColumnInfo, widthChars) == 28 && offsetof(PluginColumnInfo, flags) == 32);
static_assert(sizeof(PluginInitInfo) == 120 && offsetof(PluginInitInfo, columns) == 16 &&
              offsetof(PluginInitInfo, iconCount) == 28 && offsetof(PluginInitInfo, icons) == 32 &&
              offsetof(PluginInitInfo, retitleCount) == 40 && offsetof(PluginInitInfo, retitleColumns) == 48 &&
              offsetof(PluginInitInfo, message) == 56);
static_assert(sizeof(CPluginContext) == 120 && offsetof(CPluginContext, flags) == 8 &&
              offsetof(CPluginContext, frame) == 16 && offsetof(CPluginContext, timeRecord) == 24 &&
              offsetof(CPluginContext, privateMemory) == 32 && offsetof(CPluginContext, privateMemorySize) == 40 &&
              offsetof(CPluginContext, result1) == 44 && offsetof(CPluginContext, result2) == 48);
static_assert(sizeof(PluginColumnValue) == 56 && offsetof(PluginColumnValue, text) == 8 &&
              offsetof(PluginColumnValue, toolTip) == 16 && offsetof(PluginColumnValue, icon) == 32);
static_assert(sizeof(PluginDetailColumn) == 8 + 8 * LUMORA_DETAIL_MAX_ROWS && offsetof(PluginDetailColumn, rows) == 8);
static_assert(sizeof(PluginDetailInfo) == 112 && offsetof(PluginDetailInfo, lineCount) == 8 &&
              offsetof(PluginDetailInfo, columns) == 16);
static_assert(sizeof(PluginSetupInfo) == 56 && offsetof(PluginSetupInfo, left) == 4 &&
              offsetof(PluginSetupInfo, height) == 16);
static_assert(sizeof(PluginSendlistEntry) == 128 && offsetof(PluginSendlistEntry, listWindow) == 8 &&
              offsetof(PluginSendlistEntry, listLeft) == 20 && offsetof(PluginSendlistEntry, cellLeft) == 36 &&
              offsetof(PluginSendlistEntry, one) == 72 && offsetof(PluginSendlistEntry, attributeFlags) == 74 &&
              offsetof(PluginSendlistEntry, row) == 76 && offsetof(PluginSendlistEntry, column) == 80 &&
              offsetof(PluginSendlistEntry, cellText) == 88 && offsetof(PluginSendlistEntry, frame) == 96 &&
              offsetof(PluginSendlistEntry, description) == 104 && offsetof(PluginSendlistEntry, value) == 112);
#endif

#endif /* LUMORA_PLUGIN_API_H */
