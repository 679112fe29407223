#pragma once

// Where transfer data come from and go to: the handle's provider or
// consumer when one is installed, else the caller's buffer.

#include "obexa/obexa.h"

namespace obexa::sdo {

class UploadSink {
public:
    UploadSink(CanCalConsumerFn consumer, void* user, uint8_t* buffer)
        : consumer_(consumer), user_(user), buffer_(buffer)
    { }
    // Hands count received bytes on; offset is where they belong in the
    // buffer. False when the consumer refuses them.
    bool put(const uint8_t* bytes, int32_t count, int32_t offset) const;

private:
    CanCalConsumerFn consumer_;
    void* user_;
    uint8_t* buffer_;
};

class DownloadSource {
public:
    DownloadSource(CanCalProviderFn provider, void* user, const uint8_t* data)
        : provider_(provider), user_(user), data_(data)
    { }
    // Fills count bytes of an outgoing frame with the data from offset on.
    // False when the provider refuses.
    bool fill(uint8_t* bytes, int32_t count, int32_t offset) const;

private:
    CanCalProviderFn provider_;
    void* user_;
    const uint8_t* data_;
};

}  // namespace obexa::sdo
