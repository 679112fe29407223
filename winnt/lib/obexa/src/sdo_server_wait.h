#pragma once

// What a server makes of the request it waited for: its kind, object and
// the data an expedited download brings along, or the abort it deserves.

#include "sdo_step.h"

#include <array>
#include <optional>

namespace obexa::sdo {

struct ServerRequest {
    bool received = false;  // a request was read and classified
    uint32_t mux = 0;
    std::optional<int32_t> kind;
    int32_t length = 0;  // announced size, or the bytes of an expedited download
    std::array<uint8_t, 4> data{};
    int32_t dataCount = 0;  // bytes of data to hand out
};

// Request kinds (canCalServerWaitEx; canCalServerWait knows only the first
// and the upload).
constexpr int32_t kRequestDownload = 0;
constexpr int32_t kRequestUpload = 1;
constexpr int32_t kRequestBlockDownload = 2;
constexpr int32_t kRequestBlockUpload = 3;
constexpr int32_t kRequestExpeditedDownload = 0x100;

// Classifies request into out and says how the wait ends. extended tells
// canCalServerWaitEx (block requests, expedited data) from canCalServerWait.
Step classifyRequest(const Frame& request, uint16_t flags, bool extended, ServerRequest& out);

}  // namespace obexa::sdo
