#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class AcceptingEdit;

// The 29-bit acceptance code and mask as the dialog edits them.
namespace acceptance_edit {

constexpr std::uint32_t kIdMask = 0x1FFFFFFF;

// A text the edits keep: at most 10 characters, hexadecimal with an
// optional "0x" prefix (empty reads 0), at most 0x1FFFFFFF.
bool IsAcceptable(const std::string& text);
// The value of an accepted text, cut to 29 bits.
std::uint32_t Value(const std::string& text);
// "%08X" of the value's 29 bits.
std::string Text(std::uint32_t value);

}  // namespace acceptance_edit

// "Acceptance Filter for 29-Bit IDs": code and mask, OK hands them back.
class CAcceptanceFilterDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CAcceptanceFilterDlg(QWidget* parent = nullptr);

    std::uint32_t code = 0;
    std::uint32_t mask = 0;

    int exec() override;
    void accept() override;

private:
    AcceptingEdit* codeEdit_ = nullptr;
    AcceptingEdit* maskEdit_ = nullptr;
};

// Shows the dialog on code and mask; true with both updated after OK.
bool ShowAcceptanceFilterDialog(QWidget* parent, std::uint32_t& code, std::uint32_t& mask);
