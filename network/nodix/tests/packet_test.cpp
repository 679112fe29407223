/*
 * Compares the requests the library builds, and its walk over received options, with bytes laid
 * out by hand. header() makes the 54-byte header and concat() puts the options behind it. For
 * signed requests the digest is computed again here, over the packet with its digest field still
 * zero and then the password.
 */
#include "packet.h"

#include "md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Makes a vector of the span, because std::span has no equality operator for EXPECT_EQ.
Bytes bytesOf(std::span<const uint8_t> span)
{
    return {span.begin(), span.end()};
}

// A header as a device or the library writes it, field by field.
Bytes header(uint16_t type, uint16_t optionsLength, const char* text = "")
{
    Bytes packet(54, 0);
    const uint8_t magic[] = {0xAF, 0xFE, 0xBA, 0xFF};
    std::memcpy(&packet[0], magic, 4);
    packet[4] = 0x02;
    // Type and options length are big-endian: a length of 300 becomes 0x01, 0x2C.
    packet[18] = static_cast<uint8_t>(type >> 8);
    packet[19] = static_cast<uint8_t>(type);
    packet[20] = static_cast<uint8_t>(optionsLength >> 8);
    packet[21] = static_cast<uint8_t>(optionsLength);
    // The text goes in without its terminator and may have at most 16 bytes, as 38 + 16 is the end
    // of the packet.
    std::memcpy(&packet[38], text, std::strlen(text));
    return packet;
}

Bytes concat(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const nodix::Mac kDevice = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

TEST(Request, DiscoveryIsAHeaderAlone)
{
    nodix::Request request;
    request.makeDiscover();
    EXPECT_EQ(bytesOf(request.bytes()), header(1, 0, "DISCOVER"));
}

TEST(Request, OptionsBeginOnMultiplesOfFourWithZeroPadding)
{
    nodix::Request request;
    request.clear();
    ASSERT_TRUE(request.appendOption({1, 0, 3, 1}, reinterpret_cast<const uint8_t*>("abc")));
    // The descriptor moves from offset 54 to 56, so the length is 2 padding + 4 descriptor + 3
    // data bytes = 9.
    EXPECT_EQ(request.optionsLength(), 9);
    const uint8_t address[] = {192, 0, 2, 7};
    // The first option ends at 63, so one padding byte puts this one at 64, and the length becomes
    // 9 + 1 + 4 + 4 = 18.
    ASSERT_TRUE(request.appendOption({3, 0, 4, 2}, address));
    request.makeConfigSet(kDevice, nullptr);

    Bytes expected = header(4, 18, "CONFIG_SET");
    std::copy(kDevice.begin(), kDevice.end(), &expected[6]);
    // Without a password the 16 digest bytes hold 0xAA.
    std::fill_n(&expected[22], 16, 0xAA);
    expected = concat(expected, {0, 0, 1, 0, 3, 1, 'a', 'b', 'c', 0, 3, 0, 4, 2, 192, 0, 2, 7});
    EXPECT_EQ(bytesOf(request.bytes()), expected);
}

TEST(Request, APasswordSignsTheRequestAndAnEmptyOneToo)
{
    // An empty password differs from a null one: it still signs, with a digest over the packet
    // alone.
    for (const char* password : {"secret", ""}) {
        nodix::Request request;
        request.clear();
        ASSERT_TRUE(request.appendOption({9, 0, 0, 0}, nullptr));
        request.makeConfigSet(kDevice, password);

        Bytes signedPart = header(4, 6, "CONFIG_SET");
        std::copy(kDevice.begin(), kDevice.end(), &signedPart[6]);
        // Must be set before the digest is computed, because the digest covers it.
        signedPart[13] = 0x08;
        signedPart = concat(signedPart, {0, 0, 9, 0, 0, 0});
        nodix::Md5 md5;
        md5.update(signedPart);
        md5.update({reinterpret_cast<const uint8_t*>(password), std::strlen(password)});
        const auto digest = md5.finish();
        Bytes expected = signedPart;
        std::copy(digest.begin(), digest.end(), &expected[22]);
        EXPECT_EQ(bytesOf(request.bytes()), expected) << '"' << password << '"';
    }
}

TEST(Request, AnOptionThatDoesNotFitLeavesTheRequestAsItWas)
{
    nodix::Request request;
    request.clear();
    const Bytes data(255, 0x41);
    ASSERT_TRUE(request.appendOption({1, 0, 255, 1}, data.data()));  // ends at 315
    const Bytes before = bytesOf(request.bytes());
    // The first option ends at 56 + 4 + 255 = 315, so this one starts at 316, and 316 + 4 + 193 =
    // 513 is one past the limit.
    EXPECT_FALSE(request.appendOption({2, 0, 193, 1}, data.data()));  // would end at 513
    EXPECT_EQ(bytesOf(request.bytes()), before);
    EXPECT_TRUE(request.appendOption({2, 0, 192, 1}, data.data()));  // ends at 512 exactly
    EXPECT_EQ(request.bytes().size(), 512u);
}

struct WalkCase {
    const char* what;
    Bytes packet;
    std::vector<std::pair<uint8_t, Bytes>> options;  // id and data, in order
};

TEST(OptionWalk, StaysInsideTheOptionsLengthAndTheDatagram)
{
    // The third descriptor byte is the data length. Placed straight behind the header, at offset
    // 54, this option also shows that the walk needs no alignment.
    const Bytes name = {1, 0, 2, 1, 'h', 'i'};
    // The walk ends at the options length or at the end of the datagram, whichever comes first: a
    // length of 300 still finds the 6 bytes sent, a length of 5 finds nothing in them. An option
    // that crosses the end is dropped whole, while those before it stay.
    const WalkCase cases[] = {
        {"padding skipped", concat(header(2, 10), {0, 0, 1, 0, 2, 1, 'h', 'i', 0, 0}), {{1, {'h', 'i'}}}},
        {"two options", concat(header(2, 12), concat(name, {0, 0, 3, 0, 0, 2})), {{1, {'h', 'i'}}, {3, {}}}},
        {"options length past the datagram", concat(header(2, 300), name), {{1, {'h', 'i'}}}},
        {"option past the options length", concat(header(2, 5), name), {}},
        {"option past the datagram", concat(header(2, 6), {1, 0, 9, 1, 'h'}), {}},
        {"descriptor cut short", concat(header(2, 3), {1, 0, 2}), {}},
        {"shorter than a header", Bytes(20, 0), {}},
        {"first of two cut options stays", concat(header(2, 7), concat(name, {2})), {{1, {'h', 'i'}}}},
    };
    for (const WalkCase& walk : cases) {
        std::vector<std::pair<uint8_t, Bytes>> seen;
        nodix::forEachOption(walk.packet, [&](const nodix::Option& option) {
            seen.emplace_back(option.desc.id, bytesOf(option.data));
            return true;
        });
        EXPECT_EQ(seen, walk.options) << walk.what;
    }
}

TEST(Packet, NeedsAWholeHeaderWithTheMagic)
{
    Bytes reply = header(2, 0);
    EXPECT_TRUE(nodix::isPacket(reply));
    EXPECT_FALSE(nodix::isPacket(std::span(reply).first(53)));
    // Spoils only the last of the four magic bytes, so all four must be compared.
    reply[3] = 0xFE;
    EXPECT_FALSE(nodix::isPacket(reply));
}

}  // namespace
