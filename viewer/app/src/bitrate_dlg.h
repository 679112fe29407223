#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;

// "Initialize Bitrate": sets the bit rate of the net to one of the table
// rates through the CAL library.
class CBitrateDlg : public QDialog {
    Q_OBJECT
public:
    // How the rate is set; canCalSetBaudrate unless replaced.
    using Setter = std::function<int32_t(int32_t net, uint32_t index)>;
    CBitrateDlg(int32_t net, int kbit, QWidget* parent = nullptr, Setter setter = {});

    QString text() const;
    void setText(const QString& text);
    void accept() override;

private:
    int32_t net_;
    Setter setter_;
    QComboBox* rate_;
};
