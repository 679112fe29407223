/* A plug-in written in C against the plug-in header, loaded by the tests
 * like any plug-in in LumoraPlugins: it echoes what the host hands it. */
#include <stdio.h>
#include <string.h>

#include "lumora/plugin_api.h"

#define EXPORT __attribute__((visibility("default")))

/* All of this is static because the host is handed pointers into it that must outlive the call.
   There is one set for the plug-in, so each GetDisplay call overwrites the texts of the one
   before. */
static PluginColumnInfo displayColumns[2];
static PluginColumnInfo retitledColumns[2];
static PluginColumnValue values[4];
static char identifierText[32];
static char contextText[64];
static char descriptionText[64];
static char frameText[64];
static char callLog[64];
static uint32_t analyzed;
static uint32_t flagsAtAnalyze;

/* Appends a call whole or drops it when the log is full, so the log holds no half entries and
   stays terminated. */
static void logCall(const char* call)
{
    if (strlen(callLog) + strlen(call) + 1 < sizeof callLog)
        strcat(callLog, call);
}

EXPORT const char* EchoPluginCallLog(void)
{
    return callLog;
}

EXPORT uint32_t LumoraPluginFnkVersion(PluginVersionInfo* info)
{
    /* A host built with another layout of the structure is refused before a field is written. */
    if (info->size != sizeof(PluginVersionInfo))
        return 0;
    info->name = "Echo";
    info->publisher = "Orvek test";
    info->version = "1.2";
    return 1;
}

static void column(PluginColumnInfo* c, const char* title, const char* longTitle, int32_t chars)
{
    /* Clears first, so fields not set below are 0; the size must therefore follow. */
    memset(c, 0, sizeof *c);
    c->size = sizeof *c;
    c->title = title;
    c->longTitle = longTitle;
    c->widthPixels = 80;
    c->widthChars = chars;
}

EXPORT uint32_t LumoraPluginFnkInit(PluginInitInfo* info)
{
    if (info->size != sizeof(PluginInitInfo))
        return 0;
    column(&displayColumns[0], "Echo", "Identifier echo", 6);
    column(&displayColumns[1], "Ctx", "Context", -24);
    column(&retitledColumns[0], "EDesc", "Echo description", 0);
    column(&retitledColumns[1], "EText", "Echo text", 0);
    info->initFlags = LUMORA_INIT_RETITLES_COLUMNS;
    info->privateMemorySize = 16;
    info->columnCount = 2;
    info->columns = displayColumns;
    info->retitleCount = 2;
    info->retitleColumns = retitledColumns;
    return 1;
}

EXPORT uint32_t LumoraPluginFnkGetContext(uint32_t index)
{
    char call[4];
    snprintf(call, sizeof call, "%u", index);
    logCall(call);
    /* The offset tells the value from the index: index 1 gives 101, shown as "v101". */
    return 100 + index;
}

EXPORT void LumoraPluginFnkAnalyze(CPluginContext* context)
{
    ++analyzed;
    flagsAtAnalyze = context->flags;
    /* Keeps the running count with the frame. GetDisplay reads it back as "n1" for the first frame
       analyzed, or "n0" without private memory. */
    if (context->privateMemory && context->privateMemorySize >= 4)
        memcpy(context->privateMemory, &analyzed, 4);
}

EXPORT uint32_t LumoraPluginFnkGetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** out)
{
    uint32_t id;
    uint32_t stored = 0;
    memcpy(&id, context->frame, 4);
    if (context->privateMemory)
        memcpy(&stored, context->privateMemory, 4);
    /* The mask drops the top three bits: 0x80000100 shows as "100" and "echo of 256". */
    snprintf(identifierText, sizeof identifierText, "%03X", id & 0x1FFFFFFFu);
    snprintf(contextText, sizeof contextText, "v%u f%08X", context->contextValue, flagsAtAnalyze);
    snprintf(descriptionText, sizeof descriptionText, "echo of %u", id & 0x1FFFFFFFu);
    snprintf(frameText, sizeof frameText, "n%u", stored);
    const char* texts[4] = {identifierText, contextText, descriptionText, frameText};
    /* The two display columns come first, then the two retitled ones. */
    for (int i = 0; i < 4; ++i) {
        memset(&values[i], 0, sizeof values[i]);
        values[i].size = sizeof values[i];
        values[i].text = texts[i];
    }
    *count = 4;
    *out = values;
    return 1;
}
