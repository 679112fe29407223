// The texts of the About and Quick Help boxes.

#include "faultor/engine.h"

#include "faultor/vylan_binding.h"

namespace faultor {

// Put together at call time because two entries are not fixed: qVersion() names the Qt library
// loaded at run time, which can differ from the one compiled against, and the binding supplies its
// own version text.
QString FaultorEngine::AboutText()
{
    // List order is display order, and an empty QString becomes a blank line once the entries are
    // joined.
    const QStringList lines = {
        QStringLiteral("Faultor v1.15 Linux x86-64"),
        QString(),
        QStringLiteral("Copyright Orvek. All rights reserved."),
        QStringLiteral("https://www.orvek.example"),
        QString(),
        QStringLiteral("Error injection for the Nuvicore CAN controller core."),
        QStringLiteral("Support: support@orvek.example"),
        QString(),
        QStringLiteral("Ids:"),
        QStringLiteral("faultor 1.15, Qt ") + QLatin1String(qVersion()),
        VylanBinding::BindingVersionText(),
    };
    // The separator is a carriage return with none after the last entry, so eleven entries give
    // ten of them. Code that splits this text has to look for '\r', not '\n'.
    return lines.join(QLatin1Char('\r'));
}

QString FaultorEngine::QuickHelpText()
{
    // The format notes near the end describe what offsetTicks, ParseNumberText and
    // SetBitrateFromSelection accept, such as "+5ms" or "n500000". A change to those parsers needs
    // a change here too. The array takes its length from the entries, so lines can be added
    // without adjusting a count.
    const char* lines[] = {
        "Quick Help and Hints",
        "",
        "General Procedure:",
        "  1) Use combobox to select a CAN net",
        "  2) Click \"Open\" to get a control of a free error injection unit",
        "  3) Select your desired trigger scenario",
        "  4) Click \"Configure\" to configure the EIU with your scenario",
        "  5) Click \"Start\" to activate the error injection unit",
        "",
        "  NOTE:",
        "  Before committing a new configuration, the EIU needs to be stopped!",
        "",
        "Waveform Graphs:",
        "  Double Leftclick:  Toggle bit",
        "  Double Rightclick: Toggle don't care (in Trigger Pattern, only)",
        "",
        "General Hints:",
        "  You can open several instances of Faultor. By",
        "    such you have means to define more complex trigger scenarios.",
        "    For example you may:",
        "      - cascade trigger units (use Trigger externally)",
        "      - have different trigger conditions on the same CAN bus",
        "",
        "  When generating a new bitstream, you may use the ECC field to",
        "    automatically generate a bitstream with an erroneous field. In order",
        "    to find a code, simply use the \"At field position\"",
        "    combobox and copy the generated code.",
        "",
        "  Timestamp Formats (to be used in Timestamp string gadget,",
        "    when not using offset combobox). Basically you can either enter",
        "    absolute timestamps or offsets relative to the starting point:",
        "      0xX      - Absolute timestamp in hexadecimal notation",
        "      +0xX   - Timestamp offset in hexadecimal notation",
        "      +Dus   - Timestamp offset in decimal microseconds",
        "      +Dms - Timestamp offset in decimal milliseconds",
        "      +Ds     - Timestamp offset in decimal seconds",
        "",
        "  Baudrate Formats (to be used in baudrate string gadget,",
        "    when not using baudrate combobox), with X=hexadecimal digits",
        "    and D=decimal value:",
        "      nD                 - Numerical baudrate in Bits/s ",
        "      bXXXXXXXX - BTR value",
        "      XXXXXXXX    - Used directly as parameter to canBaudrateSet()",
    };
    // The literals are read as Latin-1, one character per byte, so they have to stay plain ASCII
    // to show correctly from a UTF-8 source.
    QStringList text;
    for (const char* line : lines)
        text.append(QLatin1String(line));
    // Same separator as in AboutText, so both boxes can treat their text alike.
    return text.join(QLatin1Char('\r'));
}

}  // namespace faultor
