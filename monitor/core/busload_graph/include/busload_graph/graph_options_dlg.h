#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;

// The bus-load graph's options popup: per curve hidden, line or bars, and
// the frame rate that makes 100 per cent ("Max-fps = %d").
class CGraphOptionsDlg : public QDialog {
    Q_OBJECT

public:
    using CurveModes = std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>;
    CGraphOptionsDlg(const std::array<std::uint32_t, 4>& colors, const std::array<bool, 4>& shown, CurveModes modes,
                     QWidget* parent);
    // "Max-fps = %d"; empty for 0.
    void SetMaxFps(std::int32_t fps);
    QComboBox* modeBox(int curve) const { return modes_[std::size_t(curve)]; }
    QString maxFpsText() const;

private:
    void report();

    std::array<QComboBox*, 4> modes_{};
    QLabel* maxFps_;
    CurveModes report_;
};
