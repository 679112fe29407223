#pragma once

#include "vylan/vylan.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the viewer shows of a net's bit rate, and the choices of the
// "Initialize Bitrate" dialog.
namespace dictora {

struct BitrateView {
    QString buttonText = QStringLiteral("change..");
    QString unitText = QStringLiteral("kbit/s");
    bool unitEnabled = true;
    bool probed = false;  // the net could be opened
    bool known = false;  // the net has a bit rate
    int kbit = 1000;  // whole kbit/s of a table rate
};

// The view of a bit-rate word; no word: the net has none. Fields that the
// word does not decide stay as in previous.
BitrateView bitrateViewOf(std::optional<uint32_t> word, const BitrateView& previous);
// Opens the net briefly and asks its bit rate ("no net" when it cannot).
BitrateView ShowBitrate(int32_t net, const BitrateView& previous);

// The net's rate in kbit/s for pacing the discovery's requests.
int ProbeBitrateKbit(VYLAN_HANDLE handle);

// The dialog's combo entries, its text at opening, and the table index
// that a text selects (nothing for a text that selects none).
QStringList bitrateChoices();
QString bitrateDialogText(int kbit);
std::optional<uint32_t> bitrateIndexFromText(const QString& text);

}  // namespace dictora
