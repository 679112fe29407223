#pragma once

#include <string>

#include <QList>
#include <QString>

#include "bitrate/bitrate_choices.h"
#include "bitrate/bitrate_setting.h"

// The replay tool's list of bit-rate choices, in the order of its combo box:
// "DEFAULT", the standard rates by table index, "1600", "BTR01" and
// "Numeric kbit/s", then the monitor's user bit rates or, without them, the
// built-in CAN FD choices; entries a project brings come last.
namespace replay {

class BitrateChoiceList {
public:
    // Builds the list once; later calls keep it.
    void build(const std::string& monitorIni = monitorIniPath());

    const QList<BitrateSetting>& settings() const { return settings_; }
    int size() const { return static_cast<int>(settings_.size()); }
    const BitrateSetting& at(int index) const { return settings_.at(index); }
    QStringList names() const;

    int btrIndex() const { return btrIndex_; }
    int numericIndex() const { return numericIndex_; }
    int index1600() const { return index1600_; }
    int firstExtraIndex() const { return firstExtraIndex_; }

    // Position of the first entry equal to the setting, or -1.
    int find(const BitrateSetting& setting) const;
    // Position of the CAN FD entry that matches the details (0 when none).
    int findFdByDetails(const BitrateDetails& details) const;
    // Appends a setting a project brings; returns its position.
    int append(const BitrateSetting& setting);

    // The choice to use at a position: the BTR entry takes the typed
    // register text (hexadecimal), the numeric entry the typed kbit/s.
    BitrateSetting current(int index, const QString& btrText, double numericKbit) const;
    // "DEFAULT" allows CAN FD, the other built-in entries do not, the extra
    // entries by their CAN FD flag.
    bool allowsFd(int index) const;

private:
    QList<BitrateSetting> settings_;
    int btrIndex_ = -1;
    int numericIndex_ = -1;
    int index1600_ = -1;
    int firstExtraIndex_ = -1;
};

// Index into standardBitrates of a rate in kbit/s (within 150 bit/s), or -1.
int standardBitrateIndex(double kbit);

}  // namespace replay
