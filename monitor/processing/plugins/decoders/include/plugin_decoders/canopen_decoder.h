#pragma once

#include <cstdint>

#include "core/frame_records.h"
#include "lumora/plugin_api.h"

// CANopen frames by their 11-bit identifier alone: names, the six columns of
// the frame list and the rows of the signal view. Texts are Windows-1252.
// Keeps no state between frames.
namespace plugins {

// Every text buffer the decoder writes holds this many bytes.
inline constexpr std::size_t kCanopenTextSize = 400;
inline constexpr int kCanopenDetailRows = 18;

// The name of a CANopen identifier ("[Node 5/TX-SDO]"), empty for others;
// null when no buffer is given.
char* CanopenIdName(std::uint32_t identifier, char* buffer);

// Node, object, state and parameters 1-3 of the frame list; each buffer is
// emptied first, a null one is skipped.
void CanopenColumnTexts(const CapturedFrame& frame, char* node, char* object, char* state, char* parameter1,
                        char* parameter2, char* parameter3);

// The signal-view columns: labels get fixed texts, values and raw rows are
// buffers of kCanopenTextSize bytes (at least kCanopenDetailRows of them).
struct CanopenDetail {
    PluginDetailColumn* labels = nullptr;
    PluginDetailColumn* values = nullptr;
    PluginDetailColumn* raw = nullptr;
    std::uint32_t* lineCount = nullptr;
};

// Fills the rows; expectedLength gets the length a frame of the identifier
// should have (-1: any), remoteMeaningful whether a remote request is. Both
// outs may be null.
void CanopenDetailRows(const CapturedFrame& frame, const CanopenDetail& detail, std::int32_t* expectedLength,
                       bool* remoteMeaningful);

// Whether the identifier has a CANopen name (0, 128-256, 384-1919, 2020-2021).
bool IsCanopenIdentifier(std::uint32_t identifier);

}  // namespace plugins
