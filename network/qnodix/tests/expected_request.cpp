/*
 * Builds a 54-byte header, appends the options, then fills bytes 22 to 37. With a password, the
 * MD5 runs over the whole packet while those bytes are still zero, then over the password's bytes.
 */
#include "expected_request.h"

#include "md5.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> expectedConfigRequest(const std::vector<uint8_t>& mac, const std::vector<uint8_t>& options,
                                           const std::optional<std::string>& password)
{
    std::vector<uint8_t> packet(54, 0);
    const uint8_t start[] = {0xAF, 0xFE, 0xBA, 0xFF, 0x02, 0x00};
    std::copy(std::begin(start), std::end(start), packet.begin());
    std::copy(mac.begin(), mac.end(), packet.begin() + 6);
    packet[19] = 4;
    // High byte first: 300 bytes of options give 1 and 44.
    packet[20] = static_cast<uint8_t>(options.size() >> 8);
    packet[21] = static_cast<uint8_t>(options.size());
    std::memcpy(&packet[38], "CONFIG_SET", 10);
    packet.insert(packet.end(), options.begin(), options.end());
    if (!password) {
        std::fill_n(packet.begin() + 22, 16, 0xAA);
        return packet;
    }
    // Set before hashing, so the digest covers this byte too.
    packet[13] = 0x08;
    nodix::Md5 md5;
    md5.update(packet);
    md5.update({reinterpret_cast<const uint8_t*>(password->data()), password->size()});
    const auto digest = md5.finish();
    std::copy(digest.begin(), digest.end(), packet.begin() + 22);
    return packet;
}
