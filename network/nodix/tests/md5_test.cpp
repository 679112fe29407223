/*
 * Checks the MD5 class in two ways: the hex digests of seven known messages, and that a message
 * fed in pieces gives the same digest as one fed whole. Both call update() first and finish()
 * last, since finish() hands out the digest.
 */
#include "md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string md5Hex(const std::string& text)
{
    nodix::Md5 md5;
    md5.update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    std::string hex;
    for (uint8_t byte : md5.finish()) {
        // Room for two hex digits and the terminator that snprintf adds.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

TEST(Md5, GivesTheTestSuiteValuesOfItsDefinition)
{
    // The messages of 62 and 80 bytes need two 64-byte blocks: 62 leave too little room for MD5's
    // padding and length.
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(md5Hex(text), digest) << '"' << text << '"';
}

TEST(Md5, FedInPiecesEqualsFedAtOnce)
{
    const std::string text(200, 'x');
    nodix::Md5 pieces;
    // 200 is 28 times 7 plus 4, so the last piece has 4 bytes. As 64 is no multiple of 7, pieces
    // also straddle block borders.
    for (size_t at = 0; at < text.size(); at += 7) {
        const size_t size = std::min<size_t>(7, text.size() - at);
        pieces.update({reinterpret_cast<const uint8_t*>(text.data() + at), size});
    }
    nodix::Md5 whole;
    whole.update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    EXPECT_EQ(pieces.finish(), whole.finish());
}

}  // namespace
