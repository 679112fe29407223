/*
 * Serves SDO requests from a map of byte strings, giving at most one reply per frame. onFrame logs
 * a request, then applies silence and scripted answers, and only otherwise lets answer choose a
 * handler by the top three command bits. A segmented transfer lives in transfer_ between calls: an
 * initiate request creates it, segments advance it, and the last segment or a client abort clears
 * it. A segmented download reaches objects_ only with its last segment, an expedited one at once.
 */
#include "scripted_sdo_server.h"

#include <algorithm>

namespace obexa::test {
namespace {

// The key equals what muxOf reads from a frame: index 0x2080 with subindex 0x81 gives 0x812080,
// sent as bytes 80 20 81.
uint32_t muxKey(uint16_t index, uint8_t subindex)
{
    return index | uint32_t(subindex) << 16;
}
uint32_t muxOf(const CMSG& frame)
{
    return frame.data[1] | frame.data[2] << 8 | frame.data[3] << 16;
}
uint32_t le32(const uint8_t* bytes)
{
    // The top byte is widened to unsigned first; as an int, a value of 0x80 or more would shift
    // into the sign bit.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

void ScriptedSdoServer::setObject(uint16_t index, uint8_t subindex, std::vector<uint8_t> value)
{
    objects_[muxKey(index, subindex)] = std::move(value);
}

// A missing object and an empty one both come back as an empty vector.
std::vector<uint8_t> ScriptedSdoServer::object(uint16_t index, uint8_t subindex) const
{
    auto it = objects_.find(muxKey(index, subindex));
    return it == objects_.end() ? std::vector<uint8_t>{} : it->second;
}

std::optional<uint32_t> ScriptedSdoServer::lastAbortReceived() const
{
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->data[0] == 0x80) {
            return le32(&it->data[4]);
        }
    }
    return std::nullopt;
}

CMSG ScriptedSdoServer::frame(std::initializer_list<uint8_t> bytes) const
{
    CMSG answer{};
    answer.id = answerId_;
    answer.len = 8;
    std::copy(bytes.begin(), bytes.end(), answer.data);
    return answer;
}

CMSG ScriptedSdoServer::abortFrame(uint32_t mux, uint32_t code) const
{
    return frame({0x80, uint8_t(mux), uint8_t(mux >> 8), uint8_t(mux >> 16), uint8_t(code), uint8_t(code >> 8),
                  uint8_t(code >> 16), uint8_t(code >> 24)});
}

std::vector<CMSG> ScriptedSdoServer::onFrame(const CMSG& request)
{
    if (request.id != requestId_) {
        return {};
    }
    // Taken before the push, so the first request is number 0. Frames with other ids do not count,
    // while unanswered requests do.
    const size_t number = requests_.size();
    requests_.push_back(request);
    // Silence is tested first and therefore wins over an answer scripted for the same request.
    if (silentFrom_ && number >= *silentFrom_) {
        return {};
    }
    // A scripted request never reaches answer, so transfer_ and the segment counter stay as they
    // were. An entry without a value means no reply.
    if (auto it = scripted_.find(number); it != scripted_.end()) {
        if (!it->second) {
            return {};
        }
        CMSG answer = frame({});
        std::copy(it->second->bytes.begin(), it->second->bytes.end(), answer.data);
        answer.len = it->second->length;
        return {answer};
    }
    return answer(request);
}

std::vector<CMSG> ScriptedSdoServer::answer(const CMSG& request)
{
    const uint8_t command = request.data[0];
    const uint32_t mux = muxOf(request);
    switch (command & 0xE0) {
    case 0x80:
        // An abort drops the running transfer and gets no reply.
        transfer_.reset();
        return {};
    case 0x40:
        // The forced abort applies to initiate requests only; segments of a transfer already
        // running are still served.
        return abortCode_ ? std::vector{abortFrame(mux, *abortCode_)} : initiateUpload(mux);
    case 0x60:
        return uploadSegment(command);
    case 0x20:
        return abortCode_ ? std::vector{abortFrame(mux, *abortCode_)} : initiateDownload(request, mux);
    case 0x00:
        return downloadSegment(request);
    default:
        // Command groups 0xA0, 0xC0 and 0xE0 end here, so block requests are answered with an
        // abort.
        return {abortFrame(mux, 0x05040001)};
    }
}

std::vector<CMSG> ScriptedSdoServer::initiateUpload(uint32_t mux)
{
    auto it = objects_.find(mux);
    if (it == objects_.end()) {
        return {abortFrame(mux, kNoSuchObject)};
    }
    const std::vector<uint8_t>& value = it->second;
    const auto size = static_cast<uint32_t>(value.size());
    CMSG answer = frame({0x41, uint8_t(mux), uint8_t(mux >> 8), uint8_t(mux >> 16), uint8_t(size), uint8_t(size >> 8),
                         uint8_t(size >> 16), uint8_t(size >> 24)});
    if (size <= 4) {
        // Bits 2 and 3 count the unused data bytes: 4 bytes give 0x43, 3 give 0x47 and 1 gives
        // 0x4F. No transfer is started, as the answer holds the whole value.
        answer.data[0] = uint8_t(0x43 | (4 - size) << 2);
        std::fill_n(&answer.data[4], 4, 0);
        std::copy(value.begin(), value.end(), &answer.data[4]);
        return {answer};
    }
    if (!announceSize_) {
        answer.data[0] = 0x40;
        std::fill_n(&answer.data[4], 4, 0);
    }
    // The value is copied, so changing the object meanwhile does not alter the bytes being served.
    // An unfinished transfer is replaced.
    transfer_ = Transfer{mux, value, 0, true};
    return {answer};
}

uint8_t ScriptedSdoServer::segmentToggle(uint8_t requestToggle)
{
    // The counter covers upload and download segments alike and runs on across transfers, so
    // segment n is counted over the server's lifetime.
    const bool flip = flippedSegment_ && *flippedSegment_ == segmentsAnswered_;
    ++segmentsAnswered_;
    return flip ? requestToggle ^ 0x10 : requestToggle;
}

std::vector<CMSG> ScriptedSdoServer::uploadSegment(uint8_t command)
{
    if (!transfer_ || !transfer_->uploading) {
        return {abortFrame(0, 0x05040001)};
    }
    Transfer& transfer = *transfer_;
    const size_t count = std::min<size_t>(7, transfer.data.size() - transfer.position);
    const bool last = transfer.position + count == transfer.data.size();
    CMSG answer = frame({});
    // The toggle is echoed from the request, not checked. For a 10-byte value the first answer
    // starts with 0x00; the second, with toggle 0x10, carries 3 bytes and starts with 0x10 | 4 <<
    // 1 | 1 = 0x19.
    answer.data[0] = uint8_t(segmentToggle(command & 0x10) | (7 - count) << 1 | (last ? 1 : 0));
    std::copy_n(transfer.data.begin() + static_cast<ptrdiff_t>(transfer.position), count, &answer.data[1]);
    transfer.position += count;
    if (last) {
        // The reference transfer points into transfer_, so it must not be used after this.
        transfer_.reset();
    }
    return {answer};
}

std::vector<CMSG> ScriptedSdoServer::initiateDownload(const CMSG& request, uint32_t mux)
{
    const uint8_t command = request.data[0];
    if (command & 0x02) {
        // 0x2F carries 1 byte, 0x2B carries 2 and 0x23 carries 4. Without bit 0 no count is given
        // and all 4 bytes are stored.
        const size_t count = (command & 0x01) ? 4 - ((command >> 2) & 3) : 4;
        objects_[mux] = std::vector<uint8_t>(&request.data[4], &request.data[4] + count);
    } else {
        transfer_ = Transfer{mux, {}, 0, false};
    }
    return {frame({0x60, uint8_t(mux), uint8_t(mux >> 8), uint8_t(mux >> 16)})};
}

std::vector<CMSG> ScriptedSdoServer::downloadSegment(const CMSG& request)
{
    if (!transfer_ || transfer_->uploading) {
        return {abortFrame(0, 0x05040001)};
    }
    const uint8_t command = request.data[0];
    // A command of 0x09 has 4 unused bytes, so 3 are appended, and its bit 0 marks the last
    // segment.
    const size_t count = 7 - ((command >> 1) & 7);
    transfer_->data.insert(transfer_->data.end(), &request.data[1], &request.data[1] + count);
    const CMSG answer = frame({uint8_t(0x20 | segmentToggle(command & 0x10))});
    if (command & 0x01) {
        objects_[transfer_->mux] = transfer_->data;
        transfer_.reset();
    }
    return {answer};
}

}  // namespace obexa::test
