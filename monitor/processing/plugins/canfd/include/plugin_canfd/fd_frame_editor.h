#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The "Edit CAN FD Frame" dialog of send-list entries, with its logic in
// plain functions.
namespace plugins::canfd {

inline constexpr std::uint16_t kAttributeFd = 0x0100;
inline constexpr std::uint16_t kAttributeNoBitrateSwitch = 0x0400;
inline constexpr int kComboRemote = 9;
inline constexpr int kComboEntries = 26;

// "0" ... "8", "RTR", "0 - FD" ... "8 - FD", "12 - FD" ... "64 - FD".
const char* ComboEntryText(int index);

struct FrameChoice {
    std::uint32_t length = 0;
    bool remote = false;
    bool fd = false;
};
FrameChoice DecodeComboEntry(int index);
// The entry for a frame (72-byte record) and its attribute flags.
int ComboEntryFor(std::uint16_t attributeFlags, std::uint8_t len);

// Every character but 0-9 and A-F becomes "0"; replaced tells whether any did.
std::string SanitizeHexByte(const std::string& text, bool* replaced);

// What OK stores: the data bytes, and the len byte and attribute flags of the choice.
void ApplyFrameChoice(int comboIndex, bool noBitrateSwitch, const std::array<std::uint8_t, 64>& bytes,
                      std::uint8_t* frame, std::uint16_t* attributeFlags);

class CEditFdFrameDlg : public QDialog {
public:
    // frame: the 72-byte record (id, len, lost, two reserved, 64 data bytes).
    CEditFdFrameDlg(QWidget* parent, const std::string& title, const std::uint8_t* frame, std::uint16_t attributeFlags);

    const std::array<std::uint8_t, 72>& Frame() const { return frame_; }
    std::uint16_t AttributeFlags() const { return attributeFlags_; }

    void accept() override;

private:
    void comboChanged(int index);
    void byteEdited(int field);
    void enableFields(const FrameChoice& choice);

    QComboBox* combo_ = nullptr;
    std::array<QLineEdit*, 64> bytes_{};
    QCheckBox* noBitrateSwitch_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::array<std::uint8_t, 72> frame_{};
    std::uint16_t attributeFlags_ = 0;
    bool busy_ = false;
    bool initialising_ = false;
};

}  // namespace plugins::canfd
