#pragma once

#include "dictora/viewer_engine.h"
#include "write_object.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;

// "Write Object": writes one subindex of the current object and lets the
// main dialog show the new state of its row, read back or as written.
class CWriteObjectDlg : public QDialog {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(int sub)> refreshSubindex;
        std::function<void(int sub, const dictora::WrittenSubindexRecord& record)> writtenSubindex;
    };
    // The row's texts and type; readBack is the last choice, kept by the caller.
    CWriteObjectDlg(dictora::ViewerEngine& engine, int sub, const write_object::Prepared& prepared, bool& readBack,
                    Callbacks callbacks, QWidget* parent = nullptr);

    void OnWrite();
    QString resultText() const;

private:
    void OnTypeChanged();

    dictora::ViewerEngine& engine_;
    write_object::Prepared prepared_;
    bool& readBack_;
    Callbacks callbacks_;
    QLineEdit* index_;
    QLineEdit* sub_;
    QScrollBar* spin_;
    QComboBox* type_;
    QLineEdit* value_;
    QLabel* result_;
    QCheckBox* readBackBox_;
    bool updating_ = false;
};
