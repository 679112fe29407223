#pragma once

#include "qorm/qorm.h"
#include "vylan/vylan.h"

#include <cstdint>

// What a chrona handle holds, and how it talks to the receiver: a request
// is an event frame without data answered by one with data, a command an
// event frame with data.
struct ChronaHandle {
    VYLAN_HANDLE net = VYLAN_NO_HANDLE;
    QormMutex requestMutex;
};

namespace chrona {

inline constexpr int32_t kTimeEvent = VYLAN_EV_BASE + 0xA1;
inline constexpr int32_t kStatusEvent = VYLAN_EV_BASE + 0xA8;
inline constexpr int32_t kConfigurationEvent = VYLAN_EV_BASE + 0xA9;

// Asks for event and copies the first length bytes of the reply to
// destination on success; requests on one handle are serialised, so each
// reply is read by the thread that asked.
VYLAN_RESULT request(ChronaHandle& handle, int32_t event, unsigned length, void* destination);
VYLAN_RESULT send(ChronaHandle& handle, int32_t event, const void* data, unsigned length);

// A net without a bit rate gets listen-only table index 0 while the guard
// lives, and no bit rate again after; a net with one is not touched.
class BitrateGuard {
public:
    explicit BitrateGuard(VYLAN_HANDLE net);
    ~BitrateGuard();
    BitrateGuard(const BitrateGuard&) = delete;
    BitrateGuard& operator=(const BitrateGuard&) = delete;

private:
    VYLAN_HANDLE net_;
    bool set_ = false;
};

}  // namespace chrona
