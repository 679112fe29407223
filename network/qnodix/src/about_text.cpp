/*
 * Builds the about box's text; the overload without arguments asks the linked library, and when
 * that call fails the version lines are left out.
 */
#include "about_text.h"

namespace {

// Splits the number into four, four and eight bits, in hexadecimal: 0x1203 shows as V1.2.03.
QString threePartVersion(uint16_t version)
{
    return QString::asprintf("V%x.%x.%02x", version >> 12, (version >> 8) & 0xF, version & 0xFF);
}

}  // namespace

QString aboutText(const std::optional<NodixVersion>& version)
{
    QString text = QStringLiteral("qnodix - Device Configuration Tool\n\nVersion 0.1.8\n\n");
    if (version) {
        text += QStringLiteral("NODIX Library: %1\n").arg(threePartVersion(version->library));
        text += QString::asprintf("NODIX Protocol: V%x.%02x\n", version->protocol >> 8, version->protocol & 0xFF);
        text += QStringLiteral("QORM: %1\n").arg(threePartVersion(version->qorm));
    }
    return text;
}

QString aboutText()
{
    NodixVersion version{};
    if (nodixGetVersion(&version) != NODIX_OK)
        return aboutText(std::nullopt);
    return aboutText(version);
}
