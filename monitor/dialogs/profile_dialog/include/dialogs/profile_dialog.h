#pragma once

#include <QFileDialog>

class QCheckBox;
class QRadioButton;

// The file dialog of "&Load profile settings..." and "Save profile
// settings...", with the group "Action": the radio buttons "Load" and
// "Save (as)" (the one not chosen is disabled) and the check box "start",
// which only loading offers. The OK button reads "Load & Start", "Load" or
// "Save".
class CProfileDialog : public QFileDialog {
    Q_OBJECT

public:
    // filter: the name filters, ";;" between them.
    CProfileDialog(bool load, const QString& initialName, const QString& folder, const QString& filter,
                   QWidget* parent = nullptr);

    bool IsLoad() const { return load_; }
    bool StartChosen() const;
    QString ChosenPath() const;

private:
    void updateAcceptText();

    bool load_;
    QRadioButton* loadButton_ = nullptr;
    QRadioButton* saveButton_ = nullptr;
    QCheckBox* start_ = nullptr;
};
