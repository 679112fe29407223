/*
 * Gives one unnamed adapter of a description a numbered friendly name built from a printf-style
 * format. The command line must split into two arguments, description and format; the enumerated
 * devices are then counted to find the number, the name is formatted and stored, and a PCI device
 * gets its number in its service's parameters as well. The format is checked before snprintf sees
 * it. Nothing is kept between calls: the count is taken afresh from the devices.
 */
#include "panelix/friendly_name.h"

#include "panelix/devices.h"

#include <registry/registry.h>

#include <cstdio>
#include <strings.h>

namespace panelix {
namespace {

bool sameText(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// True when the format has exactly one conversion, of an int: flags,
// width and precision given as digits, then d, i, u, x, X or o.
bool hasOneIntConversion(std::string_view format)
{
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        // A doubled percent prints one and reads no argument, so it is not counted: "100%% (%d)"
        // has one conversion, "%%d" has none.
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        // Length modifiers and '*' are refused here, as they would make snprintf read something
        // other than one int; so is a lone % at the end.
        if (i >= format.size() || std::string_view("diuxXo").find(format[i]) == std::string_view::npos)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

struct PciLocation {
    int bus = 0;
    int device = 0;
};

std::optional<PciLocation> pciLocation(const std::string& location)
{
    PciLocation pci;
    int function = 0;
    // All three numbers must be read, though the function is dropped: "PCI bus 3, device 0,
    // function 0" gives bus 3 and device 0.
    if (std::sscanf(location.c_str(), "PCI bus %d, device %d, function %d", &pci.bus, &pci.device, &function) != 3)
        return std::nullopt;
    return pci;
}

void recordPciNumber(const Device& device, int number)
{
    const auto hardware = reg::Key::open(reg::Root::Machine, hardwareKeyPath(device.instancePath));
    if (!hardware.ok() || hardware.value.queryDword("BusTypeID").valueOr(~0u) != 0 || device.service.empty())
        return;
    const auto pci = pciLocation(device.location);
    if (!pci)
        return;
    const auto parameters = reg::Key::open(reg::Root::Machine, serviceParametersKeyPath(device.service));
    if (!parameters.ok())
        return;
    char name[32];
    std::snprintf(name, sizeof name, "BUS%02XDEV%02X", unsigned(pci->bus) & 0xFF, unsigned(pci->device) & 0xFF);
    // The stored number counts from 0: device number 1 on bus 3, device 0 gets BUS03DEV00 = 0.
    parameters.value.setDword(name, std::uint32_t(number - 1));
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const auto blank = [&] { return commandLine[i] == ' ' || commandLine[i] == '\t'; };
    while (true) {
        while (i < commandLine.size() && blank())
            ++i;
        if (i >= commandLine.size())
            break;
        std::string argument;
        if (commandLine[i] == '"') {
            const std::size_t close = commandLine.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? commandLine.size() : close;
            argument = commandLine.substr(i + 1, end - i - 1);
            // Steps over the closing quote, or stops at the end when there is none. Text right
            // after the quote starts a new argument.
            i = end == commandLine.size() ? end : end + 1;
        } else {
            while (i < commandLine.size() && !blank())
                argument += commandLine[i++];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::optional<std::string> formatDeviceName(const std::string& format, int number)
{
    if (!hasOneIntConversion(format))
        return std::nullopt;
    // The name is cut at the format's length and 20 more characters.
    std::string name(format.size() + 21, '\0');
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::snprintf(name.data(), name.size(), format.c_str(), number);
#pragma GCC diagnostic pop
    if (length < 0)
        return std::nullopt;
    // snprintf returns the length the whole name would have had, so a wide conversion such as
    // %200d must be cut to what the buffer holds.
    name.resize(std::min<std::size_t>(std::size_t(length), format.size() + 20));
    return name;
}

void nameDevice(std::string_view commandLine)
{
    const auto arguments = splitCommandLine(commandLine);
    if (arguments.size() != 2 || !hasOneIntConversion(arguments[1])) {
        std::fputs("MakeName - invalid arguments\n", stderr);
        return;
    }
    int alreadyNamed = 0;
    std::optional<Device> toName;
    for (auto& device : enumerateDevices()) {
        if (!sameText(device.description, arguments[0]))
            continue;
        // A friendly name equal to the description counts as unnamed. A later unnamed device
        // replaces an earlier one in toName; with two named devices the new number is 3.
        if (!device.friendlyName.empty() && !sameText(device.friendlyName, device.description))
            ++alreadyNamed;
        else
            toName = std::move(device);
    }
    // No match, or no unnamed one, ends quietly without a message.
    if (!toName)
        return;
    const int number = alreadyNamed + 1;
    const auto name = formatDeviceName(arguments[1], number);
    if (!name || !setFriendlyName(toName->instancePath, *name)) {
        std::fputs("MakeName - error trying to define new friendly name\n", stderr);
        return;
    }
    recordPciNumber(*toName, number);
}

}  // namespace panelix
