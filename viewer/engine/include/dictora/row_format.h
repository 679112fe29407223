#pragma once

#include "dictora/object_list_model.h"

#include <cstdint>

// The row formatters of object rows: a value decoded at once in every
// number format it fits, a structure row (subindex 255), a failure row.
// data points to a buffer of kSdoBufferSize bytes, zero beyond length.
namespace dictora {

// Marks a row that was not read (placeholder rows of "write only").
constexpr int32_t kNoResult = int32_t(0xCCDEEEE3);

// prefix goes in front of the last column ("[WRITE] " for written data).
void ShowValueRow(ObjectListModel& list, int row, uint32_t index, uint32_t sub, const uint8_t* data, int32_t length,
                  const QString& prefix = {});
void ShowStructureRow(ObjectListModel& list, int row, uint32_t index, uint32_t sub, const uint8_t* data, int32_t length,
                      const QString& prefix = {});
void ShowErrorRow(ObjectListModel& list, int row, int32_t result, uint32_t abortCode, const QString& prefix = {});
// Subindex 0 of an ARRAY or RECORD: the value and the number of subentries.
void ShowHeaderRow(ObjectListModel& list, int row, uint32_t index, const uint8_t* data, int32_t length,
                   const QString& prefix = {});

// Display type of a value by its length.
int displayTypeForLength(int32_t length);

}  // namespace dictora
