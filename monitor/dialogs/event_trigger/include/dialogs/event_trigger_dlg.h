#pragma once

#include "processing/trigger_settings.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QAbstractButton;
class QCheckBox;

// The choice of VYLAN events of a trigger condition or a search, as the
// event trigger dialog edits it.
namespace event_trigger {

constexpr int kBoxes = 12;

// The check boxes in the order of the condition's bytes 0..11.
struct EventBox {
    int id;
    const char* text;
    bool processing::TriggerEventCondition::*flag;
};
extern const std::array<EventBox, kBoxes> kEventBoxes;

// The 14 bytes of the condition: the twelve boxes, then "any state" and
// "any error kind".
std::array<std::uint8_t, 14> Bytes(const processing::TriggerEventCondition& condition);
// The condition of the check marks, with its two "any" bytes.
processing::TriggerEventCondition FromBoxes(const std::array<bool, kBoxes>& checked);
// At least one kind of event is chosen.
bool SelectsEvents(const processing::TriggerEventCondition& condition);

}  // namespace event_trigger

// "VYLAN Event Trigger": twelve check boxes over one condition.
class CEventTriggerDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CEventTriggerDlg(QWidget* parent = nullptr);

    void SetLinMode(bool linMode) { linMode_ = linMode; }
    void SetCondition(const processing::TriggerEventCondition& condition) { condition_ = condition; }
    const processing::TriggerEventCondition& Condition() const { return condition_; }

    int exec() override;
    void accept() override;

private:
    void applyMasterRules();
    void clearDialog();

    processing::TriggerEventCondition condition_;
    std::array<QCheckBox*, event_trigger::kBoxes> boxes_{};
    bool linMode_ = false;
};

// Runs the dialog on a copy of the condition; true with the condition
// updated after OK.
bool ShowEventTriggerDialog(QWidget* parent, processing::TriggerEventCondition& condition, bool linMode);

// The owner's "VYLAN event ..." box: when it was just checked, the dialog
// edits the block; after OK the box stays checked exactly when the block
// chooses events, after Cancel it is unchecked and the block kept. An
// unchecked box opens nothing.
void EditEventCondition(QAbstractButton* ownerBox, QWidget* parent, processing::TriggerEventCondition& block,
                        bool linMode);
