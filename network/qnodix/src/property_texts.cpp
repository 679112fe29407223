/*
 * Supplies the editor's wording: optionName() maps option ids to labels and valueText() formats
 * raw value bytes by their type. Neither fails; an unknown id or a value that does not fit its
 * type gets a placeholder text.
 */
#include "property_texts.h"

#include "device_texts.h"

#include "nodix/nodix.h"

#include <cstring>

QString optionName(int id)
{
    // The mask clears bit 7, so this recurses once at most. An unknown id with that bit still gets
    // the prefix before its placeholder.
    if (id & FLAG_NEW)
        return QStringLiteral("Configured ") + optionName(id & 0x7F);
    switch (id) {
    case NODIX_OPT_NOP:
        return QStringLiteral("NODIX_OPT_NOP");
    case NODIX_OPT_DEVICENAME:
        return QStringLiteral("Devicename");
    case NODIX_OPT_SERIAL:
        return QStringLiteral("Serial#");
    case NODIX_OPT_IPADDR:
        return QStringLiteral("IP-address");
    case NODIX_OPT_NETMASK:
        return QStringLiteral("Netmask");
    case NODIX_OPT_GATEWAY:
        return QStringLiteral("Gateway-IP-address");
    case NODIX_OPT_FIRMWARE:
        return QStringLiteral("Firmware version");
    case NODIX_OPT_APPLICATION:
        return QStringLiteral("Application version");
    case NODIX_OPT_RESET:
        return QStringLiteral("NODIX_OPT_RESET");
    case NODIX_OPT_ORDERNO:
        return QStringLiteral("Devicetype / Order-No.");
    case NODIX_OPT_DEVICEX:
        return QStringLiteral("NODIX_OPT_DEVICEX");
    case NODIX_OPT_DEVICEXDESC:
        return QStringLiteral("NODIX_OPT_DEVICEXDESC");
    case NODIX_OPT_MAC:
        return QStringLiteral("MAC");
    default:
        return QStringLiteral("!!!NODIX_OPT_UNKNOWN!!!");
    }
}

QString valueText(int valueType, const QByteArray& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.constData());
    switch (valueType) {
    case NODIX_VT_STRING:
        return fromDeviceText(value.left(value.indexOf('\0')));
    case NODIX_VT_IPV4:
        // The fixed-size types are formatted only at their exact size, which keeps the byte
        // accesses inside the array; other sizes fall through to the question marks.
        if (value.size() == 4)
            return QString::asprintf("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        break;
    case NODIX_VT_UINT32:
        if (value.size() == 4) {
            uint32_t number;
            // Copied rather than read through a cast pointer, as the bytes need not be aligned for
            // a 32-bit number. A value of 255 reads "255 (0x000000ff)".
            std::memcpy(&number, bytes, sizeof number);
            return QString::asprintf("%ld (0x%08lx)", static_cast<long>(number), static_cast<unsigned long>(number));
        }
        break;
    case NODIX_VT_MAC:
        // Each byte takes two lowercase digits, so 0x0A appears as "0a".
        if (value.size() == 6)
            return QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                                     bytes[5]);
        break;
    default:
        break;
    }
    return QStringLiteral("? ? ?");
}
