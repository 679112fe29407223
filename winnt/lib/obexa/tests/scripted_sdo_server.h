#pragma once

// A small SDO server for the tests, on the in-process bus and on the real
// virtual bus alike. It serves byte strings by index and subindex, answers
// each request at once, and misbehaves when told to: another answer to one
// request, the wrong toggle bit on one segment, or silence.

#include "vylan/vylan.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

namespace obexa::test {

// Frame data for scripted answers: data bytes (the rest zero) and length.
struct ScriptedAnswer {
    std::vector<uint8_t> bytes;
    uint8_t length = 8;
};

class ScriptedSdoServer {
public:
    static constexpr uint32_t kNoSuchObject = 0x06020000;

    ScriptedSdoServer(int32_t requestId, int32_t answerId) : requestId_(requestId), answerId_(answerId) { }

    void setObject(uint16_t index, uint8_t subindex, std::vector<uint8_t> value);
    std::vector<uint8_t> object(uint16_t index, uint8_t subindex) const;

    // Request number n (counting from 0) gets this answer, or none.
    void answerRequest(size_t n, std::optional<ScriptedAnswer> answer) { scripted_[n] = std::move(answer); }
    // Segmented uploads start with an initiate answer without size.
    void announceNoSize() { announceSize_ = false; }
    // Every initiate request gets an abort with this code.
    void abortEveryTransfer(uint32_t code) { abortCode_ = code; }
    // Segment answer number n (counting from 0) carries the wrong toggle bit.
    void flipToggleOfSegment(size_t n) { flippedSegment_ = n; }
    // From request n on, nothing is answered.
    void silentFrom(size_t n) { silentFrom_ = n; }

    // The answers to a frame seen on the bus (none for frames of other ids).
    std::vector<CMSG> onFrame(const CMSG& frame);
    // Every frame the server received, the client's aborts included.
    const std::vector<CMSG>& requests() const { return requests_; }
    // The abort code of the last abort frame received, if any.
    std::optional<uint32_t> lastAbortReceived() const;

private:
    struct Transfer {
        uint32_t mux = 0;
        std::vector<uint8_t> data;
        size_t position = 0;
        bool uploading = false;
    };

    std::vector<CMSG> answer(const CMSG& request);
    std::vector<CMSG> initiateUpload(uint32_t mux);
    std::vector<CMSG> uploadSegment(uint8_t command);
    std::vector<CMSG> initiateDownload(const CMSG& request, uint32_t mux);
    std::vector<CMSG> downloadSegment(const CMSG& request);
    uint8_t segmentToggle(uint8_t requestToggle);
    CMSG frame(std::initializer_list<uint8_t> bytes) const;
    CMSG abortFrame(uint32_t mux, uint32_t code) const;

    int32_t requestId_;
    int32_t answerId_;
    std::map<uint32_t, std::vector<uint8_t>> objects_;
    std::map<size_t, std::optional<ScriptedAnswer>> scripted_;
    bool announceSize_ = true;
    std::optional<uint32_t> abortCode_;
    std::optional<size_t> flippedSegment_;
    std::optional<size_t> silentFrom_;
    std::optional<Transfer> transfer_;
    size_t segmentsAnswered_ = 0;
    std::vector<CMSG> requests_;
};

}  // namespace obexa::test
