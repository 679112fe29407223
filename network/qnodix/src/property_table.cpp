/*
 * Builds the property editor's rows from a device's options. readProperties() starts with the MAC
 * row, then walks the options twice: the first walk creates rows from current values, the second
 * only fills the configured text of rows that exist, so the two cannot be swapped. Extended
 * properties are gathered as children of a single group row, matched by their subid.
 */
#include "property_table.h"

#include "option_reader.h"
#include "property_texts.h"

#include "nodix/nodix.h"

#include <algorithm>

const QString kExtendedPropertiesName = QStringLiteral("Extended Properties");

namespace {

constexpr uint8_t kTypeMask = 0x7F;

// The value text of an option, asked for with room for its length and a
// terminator; nothing when the library refuses it.
std::optional<QString> readValueText(int client, const NodixOptDesc& option)
{
    // One byte more than the option's length, capped to what the one-byte field holds: length 4
    // asks for 5, length 255 stays 255.
    const int room = std::min(option.length + 1, 255);
    const NodixOptDesc asked{option.id, option.subid, static_cast<uint8_t>(room),
                             static_cast<uint8_t>(option.type & kTypeMask)};
    const auto value = readOptionValue(client, asked);
    if (!value)
        return std::nullopt;
    return valueText(option.type & kTypeMask, *value);
}

// Finds or creates the child for a subid, and the group row on first use. Description and value of
// an extended property share a subid, so they meet in one row whichever comes first. The reference
// lasts only until the table or the child list grows.
PropertyRow& extendedChild(PropertyTable& table, int subid)
{
    auto group = std::find_if(table.begin(), table.end(), [](const PropertyRow& row) { return row.extendedGroup; });
    if (group == table.end()) {
        PropertyRow row;
        row.name = kExtendedPropertiesName;
        row.extendedGroup = true;
        table.push_back(row);
        group = table.end() - 1;
    }
    auto& children = group->children;
    auto child =
        std::find_if(children.begin(), children.end(), [&](const PropertyRow& row) { return row.subid == subid; });
    if (child != children.end())
        return *child;
    PropertyRow row;
    row.subid = subid;
    return children.emplace_back(row);
}

void addCurrentValue(PropertyTable& table, const NodixOptDesc& option, const QString& text)
{
    const bool readOnly = option.type & NODIX_VT_READONLY;
    // A description gives the child its name and nothing else; the value option fills in the rest.
    if (option.id == NODIX_OPT_DEVICEXDESC) {
        extendedChild(table, option.subid).name = text;
        return;
    }
    PropertyRow& row = option.id == NODIX_OPT_DEVICEX ? extendedChild(table, option.subid) : table.emplace_back();
    if (option.id != NODIX_OPT_DEVICEX)
        row.name = optionName(option.id);
    row.current = row.restore = text;
    row.valueType = option.type & kTypeMask;
    row.length = option.length;
    row.readOnly = readOnly;
    row.id = option.id;
    row.subid = option.subid;
}

void addConfiguredValue(PropertyTable& table, const NodixOptDesc& option, const QString& text)
{
    const auto setWhereItBelongs = [&](PropertyRow& row) {
        // Clearing bit 7 leads back to the current option: id 0x85 with subid 0 fills the row with
        // id 5 and subid 0. The group row is left out because its default id and subid describe no
        // option. A value that matches no row is dropped.
        if (!row.extendedGroup && row.id == (option.id & kTypeMask) && row.subid == option.subid)
            row.configured = text;
    };
    for (PropertyRow& row : table) {
        setWhereItBelongs(row);
        for (PropertyRow& child : row.children)
            setWhereItBelongs(child);
    }
}

// Walks the options with or without bit 7 in their id; a value the library
// refuses ends the walk.
template <typename Add>
void walkOptions(int client, bool configured, Add add)
{
    NodixOptDesc option{};
    for (int ordinal = 0; nodixGetOption(client, ordinal, &option) == NODIX_OK; ++ordinal) {
        // The ordinal counts both kinds of options, so each walk starts at 0 and skips the other
        // kind.
        if (((option.id & FLAG_NEW) != 0) != configured)
            continue;
        const auto text = readValueText(client, option);
        if (!text)
            return;
        add(option, *text);
    }
}

}  // namespace

PropertyTable readProperties(int client, const MacAddress& mac)
{
    PropertyTable table;
    // This reference must not be used after the walks begin, since adding rows can move the
    // vector's elements.
    PropertyRow& macRow = table.emplace_back();
    macRow.name = optionName(NODIX_OPT_MAC);
    macRow.current = macRow.restore = valueText(NODIX_VT_MAC, QByteArray(reinterpret_cast<const char*>(mac.data()), 6));
    macRow.valueType = NODIX_VT_MAC;
    macRow.length = 6;
    macRow.readOnly = true;
    macRow.id = NODIX_OPT_MAC;

    walkOptions(client, false,
                [&](const NodixOptDesc& option, const QString& text) { addCurrentValue(table, option, text); });
    walkOptions(client, true,
                [&](const NodixOptDesc& option, const QString& text) { addConfiguredValue(table, option, text); });
    return table;
}
