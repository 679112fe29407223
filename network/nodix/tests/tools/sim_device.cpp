/*
 * Turns the device file into SimDevice records and builds and checks packets on their behalf.
 * Reading goes line by line: a device line opens a record, and the lines after it fill in that
 * record until the next device line. Any error in a line ends the whole reading, so a caller gets
 * either the complete list or an exception. The packet functions keep no state; reply and verdict
 * start from the same header, and the signature check needs a request that holds at least a full
 * header.
 */
#include "sim_device.h"

#include <arpa/inet.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nodixsim {
namespace {

using nodix::field::digest;

// Base 0 takes the base from the prefix: 42 is decimal, 0x84 gives 132. Text left over after the
// number, as in 12abc, is refused.
unsigned long parseNumber(const std::string& text)
{
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size())
        throw std::invalid_argument(text);
    return value;
}

nodix::Mac parseMac(const std::string& text)
{
    nodix::Mac mac{};
    unsigned parts[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &parts[0], &parts[1], &parts[2], &parts[3], &parts[4],
                    &parts[5]) != 6)
        throw std::invalid_argument(text);
    std::transform(parts, parts + 6, mac.begin(), [](unsigned part) { return static_cast<uint8_t>(part); });
    return mac;
}

// The top bit of the type does not affect how the value is read, so 4 and 0x84 share a case;
// parseOption() still stores the type with that bit.
std::vector<uint8_t> parseValue(uint8_t type, const std::string& text)
{
    switch (type & 0x7F) {
    case NODIX_VT_STRING:
        return {text.begin(), text.end()};
    case NODIX_VT_IPV4: {
        in_addr address{};
        if (inet_pton(AF_INET, text.c_str(), &address) != 1)
            throw std::invalid_argument(text);
        // inet_pton() leaves the address in network order, so its bytes are copied as they lie in
        // memory.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
        return {bytes, bytes + 4};
    }
    case NODIX_VT_UINT32: {
        std::vector<uint8_t> value(4);
        // Big-endian: 42 becomes 00 00 00 2a.
        nodix::writeBig32(value.data(), static_cast<uint32_t>(parseNumber(text)));
        return value;
    }
    case NODIX_VT_MAC: {
        const nodix::Mac mac = parseMac(text);
        return {mac.begin(), mac.end()};
    }
    // Other types take hexadecimal bytes parted by spaces: "01 02 03" gives three bytes, no text
    // gives none.
    default: {
        std::vector<uint8_t> value;
        std::istringstream bytes(text);
        for (std::string byte; bytes >> byte;)
            value.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
        return value;
    }
    }
}

SimOption parseOption(std::istringstream& rest)
{
    std::string id, subid, type, value;
    rest >> id >> subid >> type;
    // Takes the rest of the line, so that a text value may contain spaces.
    std::getline(rest >> std::ws, value);
    SimOption option;
    option.desc.id = static_cast<uint8_t>(parseNumber(id));
    option.desc.subid = static_cast<uint8_t>(parseNumber(subid));
    option.desc.type = static_cast<uint8_t>(parseNumber(type));
    option.data = parseValue(option.desc.type, value);
    // Derived from the encoded data; the file itself states no length.
    option.desc.length = static_cast<uint8_t>(option.data.size());
    return option;
}

void applyLine(std::vector<SimDevice>& devices, const std::string& keyword, std::istringstream& rest)
{
    if (keyword == "device") {
        std::string mac;
        rest >> mac;
        devices.emplace_back().mac = parseMac(mac);
        return;
    }
    if (devices.empty())
        throw std::invalid_argument("no device line yet");
    // Fetched anew for each line, since adding a device can move the vector's elements.
    SimDevice& device = devices.back();
    if (keyword == "password") {
        std::string password;
        std::getline(rest >> std::ws, password);
        device.password = password;
    } else if (keyword == "discover") {
        rest >> device.discoverMode;
    } else if (keyword == "config") {
        rest >> device.configMode;
    } else if (keyword == "delay") {
        rest >> device.delayMs;
    } else if (keyword == "option") {
        device.options.push_back(parseOption(rest));
    } else {
        // The texts thrown here and in the parsers serve only to stop the reading;
        // readDeviceFile() replaces them with its own message.
        throw std::invalid_argument(keyword);
    }
}

// Flags, digest and options length stay zero, which already makes a complete packet without
// options.
std::vector<uint8_t> headerFor(const SimDevice& device, uint16_t type)
{
    std::vector<uint8_t> packet(nodix::kHeaderSize, 0);
    nodix::writeBig32(&packet[nodix::field::magic], nodix::kMagic);
    nodix::writeBig16(&packet[nodix::field::version], nodix::kProtocolVersion);
    std::copy(device.mac.begin(), device.mac.end(), &packet[nodix::field::mac]);
    nodix::writeBig16(&packet[nodix::field::type], type);
    return packet;
}

}  // namespace

std::vector<SimDevice> readDeviceFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    std::vector<SimDevice> devices;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        std::istringstream rest(line);
        std::string keyword;
        // Blank and comment lines are skipped after they are counted, so the line number in an
        // error matches the file.
        if (!(rest >> keyword) || keyword[0] == '#')
            continue;
        try {
            applyLine(devices, keyword, rest);
        } catch (const std::exception&) {
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": cannot read \"" + line + "\"");
        }
    }
    return devices;
}

std::vector<uint8_t> replyPacket(const SimDevice& device)
{
    // The library's request builder is borrowed to encode the options; the header it carries is
    // then overwritten with the device's own.
    nodix::Request options;
    options.clear();
    for (const SimOption& option : device.options)
        options.appendOption(option.desc, option.data.data());
    std::vector<uint8_t> packet(options.bytes().begin(), options.bytes().end());
    const std::vector<uint8_t> header = headerFor(device, NODIX_TYPE_REPLY);
    std::copy(header.begin(), header.end(), packet.begin());
    // Must follow the header copy, which sets this field to zero.
    nodix::writeBig16(&packet[nodix::field::optionsLength], options.optionsLength());
    return packet;
}

std::vector<uint8_t> verdictPacket(const SimDevice& device, uint16_t type)
{
    return headerFor(device, type);
}

// The digest covers the span as passed, so the caller has to cut off anything after the declared
// options first.
bool signatureMatches(const SimDevice& device, std::span<const uint8_t> request)
{
    const uint16_t flags = nodix::readBig16(&request[nodix::field::flags]);
    const auto carried = request.subspan(digest, nodix::kDigestSize);
    // Without a password the request must carry no flags and a digest field filled with 0xAA; a
    // signed request is refused.
    if (!device.password)
        return flags == 0 && std::all_of(carried.begin(), carried.end(), [](uint8_t b) { return b == 0xAA; });
    const auto expected = nodix::requestDigest(request, device.password->c_str());
    // The flags must equal the digest flag exactly; a further flag set beside it fails the check.
    return flags == NODIX_FLAG_DIGEST && std::equal(carried.begin(), carried.end(), expected.begin());
}

}  // namespace nodixsim
