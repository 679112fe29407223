/*
 * Turns a VYLAN bitrate word into the texts and numbers that the dialog shows, and a rate given as
 * text back into a table index. ShowBitrate opens a handle just long enough to read the word and
 * hands it to bitrateViewOf, which builds on the previous view. ProbeBitrateKbit instead works on
 * a handle that its caller has open and must close. One rate table serves both directions, with
 * kbit as the key when the text is looked up.
 */
#include "dictora/bitrate.h"

#include <array>

namespace dictora {
namespace {

// The kbit field is the text cut to its whole part (83 for "83.3") and must stay unique in the
// table, because bitrateIndexFromText returns the first match.
struct TableRate {
    uint32_t index;
    const char* text;
    int kbit;
};

// VYLAN table indices; 15 has no standard rate.
constexpr std::array<TableRate, 16> kTableRates{{
    {0, "1000", 1000},
    {1, "666.6", 666},
    {2, "500.0", 500},
    {3, "333.3", 333},
    {4, "250.0", 250},
    {5, "166.6", 166},
    {6, "125.0", 125},
    {7, "100.0", 100},
    {8, "66.6", 66},
    {9, "50.0", 50},
    {10, "33.3", 33},
    {11, "20.0", 20},
    {12, "12.5", 12},
    {13, "10.0", 10},
    {14, "800.0", 800},
    {16, "83.3", 83},
}};

// The dialog lists the rates from the fastest down.
constexpr std::array<const char*, 16> kDialogChoices{{"1000", "800.0", "666.6", "500.0", "333.3", "250.0", "166.6",
                                                      "125.0", "100.0", "83.3", "66.6", "50.0", "33.3", "20.0", "12.5",
                                                      "10.0"}};

const TableRate* tableRate(uint32_t index)
{
    for (const TableRate& rate : kTableRates) {
        if (rate.index == index) {
            return &rate;
        }
    }
    return nullptr;
}

constexpr uint32_t kCanFdWord = 0xFFFFFD;
constexpr int kPacingKbit = 100;

}  // namespace

BitrateView bitrateViewOf(std::optional<uint32_t> word, const BitrateView& previous)
{
    // Fields that a branch below does not set keep their earlier values: kbit, for one, is left
    // alone for BTR, CAN FD and unknown index words.
    BitrateView view = previous;
    view.probed = true;
    if (!word || *word == VYLAN_NO_BAUDRATE) {
        view.known = false;
        view.buttonText = QStringLiteral("Set...");
        view.unitEnabled = false;
        return view;
    }
    // With the listen-only flag still set, a plain table index would not be found in kTableRates.
    const uint32_t value = *word & ~VYLAN_BAUD_LISTEN_ONLY;
    view.known = true;
    view.unitEnabled = true;
    view.unitText = QStringLiteral("kbit/s");
    if (value & VYLAN_BAUD_BTR) {
        view.buttonText = QString::asprintf("%04X", value & 0x3FFFFFFF);
        view.unitText = QStringLiteral("BTR01");
    } else if ((value & VYLAN_BAUD_MASK) == kCanFdWord) {
        // This case has to come before the numeric one, which would show the same word as a rate
        // of 16777.2 kbit/s.
        view.buttonText = QStringLiteral("CAN FD");
        view.unitText.clear();
    } else if (value & VYLAN_BAUD_NUMERIC) {
        // The number is in bit/s: 83333 gives the text "83.3" and kbit 83.
        const uint32_t rate = value & VYLAN_BAUD_MASK;
        view.buttonText = QString::asprintf("%.1f", rate * 0.001);
        view.kbit = int(rate / 1000);
    } else if (const TableRate* rate = tableRate(value)) {
        view.buttonText = QString::fromLatin1(rate->text);
        view.kbit = rate->kbit;
    } else {
        view.buttonText = QString::asprintf("%d", int(value));
        view.unitText = QStringLiteral("Index");
    }
    return view;
}

BitrateView ShowBitrate(int32_t net, const BitrateView& previous)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(net, 0, 1, 1, 1, 1, &handle) != VYLAN_SUCCESS) {
        BitrateView view = previous;
        // FindModules tells the two flags apart: it reports "Invalid net." when probed is false,
        // and a missing bitrate when only known is false.
        view.known = view.probed = false;
        view.buttonText = QStringLiteral("no net");
        return view;
    }
    uint32_t word = VYLAN_NO_BAUDRATE;
    if (canGetBaudrate(handle, &word) != VYLAN_SUCCESS) {
        // A failed query is shown like a net without a bitrate, as "Set...".
        word = VYLAN_NO_BAUDRATE;
    }
    canClose(handle);
    return bitrateViewOf(word, previous);
}

int ProbeBitrateKbit(VYLAN_HANDLE handle)
{
    BitrateDetails details{};
    if (canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details) == VYLAN_SUCCESS && details.valid == 0) {
        return int(details.rate * 0.001);
    }
    uint32_t word = 0;
    if (canGetBaudrate(handle, &word) == VYLAN_SUCCESS && (word <= 7 || word == 14)) {
        return kPacingKbit;
    }
    return 0;
}

QStringList bitrateChoices()
{
    QStringList choices;
    for (const char* choice : kDialogChoices) {
        choices << QString::fromLatin1(choice);
    }
    return choices;
}

QString bitrateDialogText(int kbit)
{
    // The dot makes the text the start of just one dialog choice: "10." begins "10.0" but not
    // "100.0", and "12." begins "12.5" but not "125.0".
    return QString::asprintf(kbit <= 100 ? "%d." : "%d", kbit);
}

std::optional<uint32_t> bitrateIndexFromText(const QString& text)
{
    // The whole number in front, as atoi reads it.
    const QString trimmed = text.trimmed();
    int digits = 0;
    while (digits < trimmed.size() && trimmed.at(digits).isDigit()) {
        ++digits;
    }
    bool ok = false;
    const int kbit = trimmed.left(digits).toInt(&ok);
    // Text without leading digits, such as an empty or a signed one, ends here. "83.3" goes on as
    // 83 and finds index 16.
    if (!ok) {
        return std::nullopt;
    }
    for (const TableRate& rate : kTableRates) {
        if (rate.kbit == kbit) {
            return rate.index;
        }
    }
    return std::nullopt;
}

}  // namespace dictora
