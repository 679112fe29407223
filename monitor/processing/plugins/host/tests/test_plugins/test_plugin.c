/* One plug-in source built into several test plug-ins; each build's
 * definitions choose what it gets wrong or asks for:
 *   NO_VERSION, NO_GETCONTEXT, NAME, PUBLISHER, FEATURES, PRIVATE_MEMORY,
 *   COLUMNS (with COLUMN_WIDTH, COLUMN_CHARS, COLUMN_FLAGS), NONSENSE, MARKER,
 *   ICONS (two icon files beside the plug-in, cell n showing icon n + 1),
 *   CONTEXT_TEXTS (cells naming the call's context value, a send-list editor).
 * TestPluginLog() tells the calls the host made: B bound, U unbinding,
 * V version, I init, C<n> context. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lumora/plugin_api.h"

#define EXPORT __attribute__((visibility("default")))

#ifndef NAME
#define NAME "Test"
#endif
#ifndef PUBLISHER
#define PUBLISHER "Test Lab"
#endif
#ifndef FEATURES
#define FEATURES 0u
#endif
#ifndef PRIVATE_MEMORY
#define PRIVATE_MEMORY 0u
#endif
#ifndef COLUMNS
#define COLUMNS 0u
#endif
#ifndef COLUMN_WIDTH
#define COLUMN_WIDTH 80u
#endif
#ifndef COLUMN_CHARS
#define COLUMN_CHARS 10
#endif
#ifndef COLUMN_FLAGS
#define COLUMN_FLAGS 0u
#endif

static char callLog[256];

#ifdef MARKER
/* Leaves a file behind as soon as the library is loaded at all. */
__attribute__((constructor)) static void leaveMarker(void)
{
    const char* path = getenv("TEST_PLUGIN_MARKER");
    FILE* file = path ? fopen(path, "w") : NULL;
    if (file)
        fclose(file);
}
#endif
static PluginColumnInfo columns[COLUMNS > 0 ? COLUMNS : 1];

static void logCall(const char* call)
{
    if (strlen(callLog) + strlen(call) + 1 < sizeof callLog)
        strcat(callLog, call);
}

EXPORT const char* TestPluginLog(void)
{
    return callLog;
}

EXPORT void TestPluginClearLog(void)
{
    callLog[0] = 0;
}

#ifndef NO_VERSION
EXPORT uint32_t LumoraPluginFnkVersion(PluginVersionInfo* info)
{
    logCall("V");
    info->name = NAME;
    info->publisher = PUBLISHER;
    info->version = "1.0";
    info->description = "A test plug-in";
    info->featureFlags = FEATURES;
    return 1;
}
#endif

EXPORT void LumoraPluginFnkNotify(uint32_t code, uint32_t parameter, uint32_t* inOut)
{
    (void)parameter;
    (void)inOut;
    if (code == LUMORA_NOTIFY_BOUND)
        logCall("B");
    else if (code == LUMORA_NOTIFY_UNBINDING)
        logCall("U");
}

#ifndef NO_GETCONTEXT
EXPORT uint32_t LumoraPluginFnkGetContext(uint32_t index)
{
    char call[8];
    snprintf(call, sizeof call, "C%u", index);
    logCall(call);
    return 10 + index;
}
#endif

#if defined(ICONS)
static PluginColumnValue values[COLUMNS];
static const char* const icons[2] = {"tp_icon_1.png", "tp_icon_2.png"};

EXPORT uint32_t LumoraPluginFnkGetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** out)
{
    (void)context;
    for (unsigned i = 0; i < COLUMNS; ++i) {
        memset(&values[i], 0, sizeof values[i]);
        values[i].size = sizeof values[i];
        values[i].text = "icon";
        values[i].icon = (int32_t)i + 1;
    }
    *count = COLUMNS;
    *out = values;
    return 1;
}
#elif defined(CONTEXT_TEXTS)
/* Column 0 names the context value of the call, column 1 gives the first
 * data byte in decimal. Each thread has its own texts: the host may call
 * from several threads at once. The send-list editor sets the first data
 * byte to 0x5A and names the entry after the edited column. */
static __thread PluginColumnValue values[COLUMNS];
static __thread char texts[2][32];

EXPORT uint32_t LumoraPluginFnkGetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** out)
{
    const uint8_t* frame = context->frame;
    snprintf(texts[0], sizeof texts[0], "ctx %u", context->contextValue);
    snprintf(texts[1], sizeof texts[1], "%u", frame[8]);
    for (unsigned i = 0; i < COLUMNS; ++i) {
        memset(&values[i], 0, sizeof values[i]);
        values[i].size = sizeof values[i];
        values[i].text = texts[i < 2 ? i : 1];
    }
    *count = COLUMNS;
    *out = values;
    return 1;
}

EXPORT int32_t LumoraPluginFnkEditSendlistDlg(PluginSendlistEntry* entry)
{
    uint8_t* frame = entry->frame;
    frame[8] = 0x5A;
    snprintf(entry->description, 32, "edited in column %u", entry->column);
    return 0;
}
#elif COLUMNS > 0 && !defined(NONSENSE)
EXPORT uint32_t LumoraPluginFnkGetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** out)
{
    (void)context;
    *count = 0;
    *out = NULL;
    return 0;
}
#endif

#ifdef NONSENSE
/* Everything a careless plug-in can hand back: more values than columns,
 * null texts, texts far beyond any cell, a record of the wrong size. */
static PluginColumnValue values[64];
static char longText[5000];

EXPORT void LumoraPluginFnkAnalyze(CPluginContext* context)
{
    /* Scribbles over the frame it was handed. */
    memset(context->frame, 0xEE, 72);
    context->flags = 0xFFFFFFFFu;
}

EXPORT uint32_t LumoraPluginFnkGetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** out)
{
    memset(context->frame, 0xEE, 72);
    memset(longText, 'X', sizeof longText - 1);
    for (int i = 0; i < 64; ++i) {
        memset(&values[i], 0, sizeof values[i]);
        values[i].size = sizeof values[i];
        values[i].text = (i % 2) ? longText : NULL;
        values[i].icon = 5000;
    }
    values[3].size = 7;
    *count = 1000000;
    *out = values;
    return 1;
}
#endif

EXPORT uint32_t LumoraPluginFnkInit(PluginInitInfo* info)
{
    logCall("I");
    for (unsigned i = 0; i + 1 <= COLUMNS; ++i) {
        columns[i].size = sizeof columns[i];
        columns[i].title = i == 0 ? "First" : "";
        columns[i].longTitle = NULL;
        columns[i].widthPixels = COLUMN_WIDTH;
        columns[i].widthChars = COLUMN_CHARS;
        columns[i].flags = i == 1 ? 2u : COLUMN_FLAGS;
    }
    info->privateMemorySize = PRIVATE_MEMORY;
    info->columnCount = COLUMNS;
    info->columns = COLUMNS ? columns : NULL;
#ifdef ICONS
    info->iconCount = 2;
    info->icons = icons;
#endif
#ifdef NONSENSE
    info->initFlags = LUMORA_INIT_RETITLES_COLUMNS | LUMORA_INIT_CAN_FD;
    info->retitleCount = 2;
    info->retitleColumns = columns;
#endif
    return 1;
}
