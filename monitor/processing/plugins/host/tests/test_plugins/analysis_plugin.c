/* A test plug-in that analyses frames, built with INIT_FLAGS chosen by each
 * build. Analyze keeps in its 16 bytes of private memory "PM", the len byte
 * it was handed, the identifier and the frame number; a frame whose first
 * data byte is 0xA1 is a trigger start, 0xE1 a trigger end; the second data
 * byte times ten is the row's time-out in ms, and the third keys the row
 * (0x1000 + byte). GetDisplay shows the private memory it is handed.
 * Analysis* functions tell the tests what the host did. */
#include <stdio.h>
#include <string.h>

#include "lumora/plugin_api.h"

#define EXPORT __attribute__((visibility("default")))

#ifndef INIT_FLAGS
#define INIT_FLAGS 0u
#endif

enum { kMemory = 16 };

static unsigned analyzeCalls;
static unsigned fdCalls;
static unsigned markBits;
static unsigned firstFrameCalls;
static unsigned contextFlags;
static int notifyOut = -1;
static char notifyLog[512];
static PluginColumnInfo column;
static PluginColumnValue value;
static char text[64];

EXPORT unsigned AnalysisCalls(void)
{
    return __atomic_load_n(&analyzeCalls, __ATOMIC_SEQ_CST);
}
EXPORT unsigned AnalysisFdCalls(void)
{
    return __atomic_load_n(&fdCalls, __ATOMIC_SEQ_CST);
}
/* Bits 5 and 6 of every len byte handed over: trigger marks must never show. */
EXPORT unsigned AnalysisMarkBits(void)
{
    return __atomic_load_n(&markBits, __ATOMIC_SEQ_CST);
}
EXPORT unsigned AnalysisFirstFrameCalls(void)
{
    return __atomic_load_n(&firstFrameCalls, __ATOMIC_SEQ_CST);
}
/* The context flags of the last call. */
EXPORT unsigned AnalysisContextFlags(void)
{
    return __atomic_load_n(&contextFlags, __ATOMIC_SEQ_CST);
}
/* Each notice as "code/parameter/in-word ". */
EXPORT const char* AnalysisNotifyLog(void)
{
    return notifyLog;
}
/* The out word of the start notices; -1 leaves the host's in-word. */
EXPORT void AnalysisSetNotifyOut(int out)
{
    notifyOut = out;
}
EXPORT void AnalysisReset(void)
{
    __atomic_store_n(&analyzeCalls, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&fdCalls, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&markBits, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&firstFrameCalls, 0, __ATOMIC_SEQ_CST);
    notifyLog[0] = 0;
    notifyOut = -1;
}

EXPORT uint32_t LumoraPluginFnkVersion(PluginVersionInfo* info)
{
    info->name = "Analysis";
    info->publisher = "Test Lab";
    info->version = "1.0";
    return 1;
}

EXPORT uint32_t LumoraPluginFnkInit(PluginInitInfo* info)
{
    column.size = sizeof column;
    column.title = "Memory";
    column.widthPixels = 120;
    column.widthChars = 30;
    info->initFlags = INIT_FLAGS;
    info->privateMemorySize = kMemory;
    info->columnCount = 1;
    info->columns = &column;
    return 1;
}

EXPORT void LumoraPluginFnkNotify(uint32_t code, uint32_t parameter, uint32_t* inOut)
{
    if (code == LUMORA_NOTIFY_BOUND || code == LUMORA_NOTIFY_UNBINDING)
        return;
    char entry[48];
    snprintf(entry, sizeof entry, "%X/%X/%X ", code, parameter, *inOut);
    if (strlen(notifyLog) + strlen(entry) < sizeof notifyLog)
        strcat(notifyLog, entry);
    if ((code == LUMORA_NOTIFY_START || code == LUMORA_NOTIFY_START_TRIGGERED) && notifyOut >= 0)
        *inOut = (uint32_t)notifyOut;
}

EXPORT void LumoraPluginFnkAnalyze(CPluginContext* context)
{
    const uint8_t* frame = context->frame;
    const uint8_t* time = context->timeRecord;
    uint32_t id;
    uint32_t number;
    memcpy(&id, frame, 4);
    memcpy(&number, time + 16, 4);
    __atomic_add_fetch(&analyzeCalls, 1, __ATOMIC_SEQ_CST);
    if (frame[4] & 0x80)
        __atomic_add_fetch(&fdCalls, 1, __ATOMIC_SEQ_CST);
    __atomic_or_fetch(&markBits, frame[4] & 0x60u, __ATOMIC_SEQ_CST);
    if (context->flags & LUMORA_CONTEXT_FIRST_FRAME)
        __atomic_add_fetch(&firstFrameCalls, 1, __ATOMIC_SEQ_CST);
    __atomic_store_n(&contextFlags, context->flags, __ATOMIC_SEQ_CST);
    if (context->privateMemory && context->privateMemorySize >= kMemory) {
        uint8_t* memory = context->privateMemory;
        memory[0] = 'P';
        memory[1] = 'M';
        memory[2] = frame[4];
        memcpy(memory + 4, &id, 4);
        memcpy(memory + 8, &number, 4);
    }
    if (frame[8] == 0xA1)
        context->flags |= LUMORA_CONTEXT_TRIGGER_START;
    if (frame[8] == 0xE1)
        context->flags |= LUMORA_CONTEXT_TRIGGER_END;
    context->result1 = frame[9] * 10u;
    context->result2 = 0x1000u + frame[10];
}

EXPORT uint32_t LumoraPluginFnkGetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** values)
{
    const uint8_t* memory = context->privateMemory;
    if (memory && memory[0] == 'P' && memory[1] == 'M') {
        uint32_t id;
        uint32_t number;
        memcpy(&id, memory + 4, 4);
        memcpy(&number, memory + 8, 4);
        snprintf(text, sizeof text, "pm %X #%u len %02X", id, number, memory[2]);
    } else {
        snprintf(text, sizeof text, "none");
    }
    memset(&value, 0, sizeof value);
    value.size = sizeof value;
    value.text = text;
    *count = 1;
    *values = &value;
    return 1;
}
