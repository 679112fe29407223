#pragma once

#include "shell/send_bar_rules.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The send bar under the frame list: identifier, length and eight data-byte
// fields with their typing rules, "RTR", "29-Bit", "Evt", "&Send", "^" and
// "Clear". Return in one of its fields sends after the "Confirm send"
// question.
class SendBar : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> decimalIds;
        std::function<bool()> customEvents;
        std::function<sendbar::Transmitter()> transmitter;
        // Where a failed frame send is reported.
        std::function<void(const QString&)> showStatus;
        // The "Confirm send" question: true for yes; dontAskAgain tells
        // whether its check box was ticked.
        std::function<bool(bool& dontAskAgain)> confirm;
        // "^": the frame goes to the end of the send list; none leaves the
        // button disabled.
        std::function<void(const CMSG&)> addToSendList;
    };

    SendBar(Hooks hooks, QWidget* parent);

    // The controls by their identifiers.
    const std::map<int, QWidget*>& controls() const { return controls_; }

    sendbar::Fields fields() const;
    // Fills the bar as the program does (no Tab is simulated meanwhile).
    void Fill(const sendbar::Fields& fields);
    void SetFilling(bool filling) { filling_ = filling; }

    // "&Send" (send now) and "^" (to the send list).
    void SendBarFrame(bool sendNow);
    // The identifier field written in the other base.
    void ConvertIdBase(bool wasDecimal);
    // With custom events "Evt" replaces the "Len:" label.
    void SetCustomEvents(bool on);
    void UpdateEventCheckDependencies();
    // LIN frames are remote requests of an identifier only.
    void ApplyLinLayout();
    bool confirmSend() const { return confirmSend_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addField(int limit);
    void onDataByteUpdate(int index);
    void onIdFieldUpdate();
    void onLengthUpdate(bool edited);
    void onRtrClicked(bool checked);
    void onClear();
    void onReturn();
    void replaceText(QLineEdit* field, const QString& text);

    Hooks hooks_;
    std::map<int, QWidget*> controls_;
    QLineEdit* id_ = nullptr;
    QLineEdit* length_ = nullptr;
    std::array<QLineEdit*, sendbar::kDataBytes> data_{};
    QCheckBox* rtr_ = nullptr;
    QCheckBox* is29_ = nullptr;
    QCheckBox* event_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* addToList_ = nullptr;
    bool updating_ = false;
    bool filling_ = false;
    bool confirmSend_ = true;
    bool lastConfirmAnswer_ = false;
    std::string savedLength_;
};
