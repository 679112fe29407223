#pragma once

#include "dialogs/trigger_logging_fields.h"

#include <QWidget>

#include <array>
#include <string>

class AcceptingEdit;
class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Sizes an edit to the number of digits it takes.
void fitDigits(QLineEdit* edit, int digits);

// A page of the trigger and logging dialog. While it is filling (being
// loaded), its check boxes do not react to its edits.
class TriggerPage : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    bool filling = false;

protected:
    // A count or time edit that checks its box while it holds text.
    QLineEdit* numberEdit(int id, QCheckBox* box);
    QCheckBox* check(int id, const char* text);
};

// The start and end pages: a frame block with identifiers, length and the
// data, mask and differ bytes, a "Frame:" box and a "VYLAN event ..." box
// with the page's own event block.
class CConditionPage : public TriggerPage {
    Q_OBJECT

public:
    CConditionPage(int frameBoxId, int eventBoxId, bool linMode, QWidget* parent);

    void LoadFrameBlock(const dialogs::FrameBlockFields& block);
    dialogs::FrameBlockFields FrameBlock() const;
    processing::TriggerEventCondition event;

protected:
    // The frame block and the two boxes, for the page to place.
    QWidget* frameBlockWidget() const { return frameBlock_; }
    QCheckBox* frameBox() const { return frameBox_; }
    QCheckBox* eventBox() const { return eventBox_; }
    // A frame-block edit or box was changed by the user.
    virtual void frameEdited();
    // After a click on "Frame:" or "VYLAN event ..." (and its dialog).
    virtual void conditionBoxClicked() { }

private:
    QWidget* buildFrameBlock();
    AcceptingEdit* byteEdit(int id, bool advance);
    void recolourIds();
    void clearFields();

    bool linMode_;
    QCheckBox* frameBox_ = nullptr;
    QCheckBox* eventBox_ = nullptr;
    QCheckBox* bit29_ = nullptr;
    QCheckBox* rtr_ = nullptr;
    AcceptingEdit* from_ = nullptr;
    AcceptingEdit* to_ = nullptr;
    QLineEdit* len_ = nullptr;
    std::array<AcceptingEdit*, 8> data_{};
    std::array<AcceptingEdit*, 8> mask_{};
    std::array<AcceptingEdit*, 8> differ_{};
    QWidget* frameBlock_ = nullptr;
};

class CStartTriggerPage final : public CConditionPage {
    Q_OBJECT

public:
    CStartTriggerPage(bool linMode, QWidget* parent);
    void Load(const dialogs::TriggerLoggingFields& fields);
    void Store(dialogs::TriggerLoggingFields& fields) const;

private:
    void frameEdited() override;
    void conditionBoxClicked() override;

    QCheckBox* preceding_ = nullptr;
    QLineEdit* precedingValue_ = nullptr;
    QRadioButton* immediately_ = nullptr;
};

class CEndTriggerPage final : public CConditionPage {
    Q_OBJECT

public:
    CEndTriggerPage(bool linMode, QWidget* parent);
    void Load(const dialogs::TriggerLoggingFields& fields);
    void Store(dialogs::TriggerLoggingFields& fields) const;

private:
    void applyAutoRestart();

    QCheckBox* number_ = nullptr;
    QLineEdit* numberValue_ = nullptr;
    QCheckBox* time_ = nullptr;
    QLineEdit* timeValue_ = nullptr;
    QCheckBox* buffer_ = nullptr;
    QCheckBox* endWithoutStart_ = nullptr;
    QCheckBox* autoRestart_ = nullptr;
    QCheckBox* framesTrail_ = nullptr;
    QLineEdit* framesTrailValue_ = nullptr;
    QCheckBox* timeTrail_ = nullptr;
    QLineEdit* timeTrailValue_ = nullptr;
};

class COutputPage final : public TriggerPage {
    Q_OBJECT

public:
    COutputPage(bool linMode, bool loggingOnly, QWidget* parent);
    void Load(const dialogs::TriggerLoggingFields& fields);
    void Store(dialogs::TriggerLoggingFields& fields) const;
    std::string initialFolder;

private:
    void applyEnablingRules();
    void chooseFile();

    bool linMode_;
    QRadioButton* noOutput_ = nullptr;
    QRadioButton* logToFile_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QCheckBox* convert_ = nullptr;
    QCheckBox* prependDate_ = nullptr;
    QCheckBox* overwrite_ = nullptr;
    QCheckBox* append_ = nullptr;
    QCheckBox* splitNumber_ = nullptr;
    QLineEdit* splitNumberValue_ = nullptr;
    QCheckBox* splitSize_ = nullptr;
    QLineEdit* splitSizeValue_ = nullptr;
    QCheckBox* splitDuration_ = nullptr;
    AcceptingEdit* splitDurationValue_ = nullptr;
    QCheckBox* circular_ = nullptr;
    QLineEdit* circularValue_ = nullptr;
};
