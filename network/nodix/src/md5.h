#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace nodix {

using Md5Digest = std::array<uint8_t, 16>;

// MD5 as RFC 1321 defines it, fed in pieces.
class Md5 {
public:
    Md5();
    void update(std::span<const uint8_t> bytes);
    Md5Digest finish();

private:
    void transform(const uint8_t* block);

    std::array<uint32_t, 4> state_;
    std::array<uint8_t, 64> pending_{};
    uint64_t totalBytes_ = 0;
};

}  // namespace nodix
