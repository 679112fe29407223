/*
 * Declares three pages of the dialog, which share one pattern: values are put into the controls,
 * edited there and read back on request. The controls themselves hold the edited state, apart from
 * the column widths and the running flag. Control pointers are plain because Qt parents own the
 * widgets.
 */
#pragma once

#include "dialogs/advanced_settings.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

class CApplicationPage final : public QWidget {
    Q_OBJECT

public:
    CApplicationPage(bool showPriority, bool linMode, QWidget* parent);
    void Load(std::uint32_t frames, std::int32_t priority, const std::string& id2description);
    std::uint32_t Frames() const;
    // The index of the checked button, or 0 when none is checked.
    std::int32_t Priority() const;
    std::string IdDescription() const;

private:
    void step(bool up);
    void checkFrames();
    void browse();
    void generatePattern();

    bool linMode_;
    QLineEdit* file_ = nullptr;
    QLineEdit* frames_ = nullptr;
    // The position in this array is the priority value that Load takes and Priority returns.
    std::array<QRadioButton*, 3> priority_{};
};

class CListViewPage final : public QWidget {
    Q_OBJECT

public:
    explicit CListViewPage(QWidget* parent);
    void Load(const CAdvancedSettings& settings);
    void Store(CAdvancedSettings& settings) const;

private:
    void setColumn(int column, bool shown);
    void applyWidths();
    void resetDefaults();

    QTableWidget* preview_ = nullptr;
    std::array<QCheckBox*, CAdvancedSettings::kFixedColumns> columnBoxes_{};  // null for column 5
    // Unscaled widths by logical column, where 0 means hidden; Store writes these, not the
    // preview's on-screen sizes.
    std::array<int, CAdvancedSettings::kFixedColumns> currentWidth_{};
    QCheckBox* tooltips_ = nullptr;
    QCheckBox* timeout_ = nullptr;
    QCheckBox* lock_ = nullptr;
    QCheckBox* resetWidth_ = nullptr;
    QCheckBox* gridLines_ = nullptr;
};

class CTimePage final : public QWidget {
    Q_OBJECT

public:
    explicit CTimePage(QWidget* parent);
    void SetSettings(const CAdvancedSettings& settings, bool acquisitionRunning);
    // False (with the range message shown) for hours or minutes out of range.
    bool GetSettings(CAdvancedSettings& settings);

private:
    void zoneChanged(int zone);
    void irigClicked();
    void resetDefaults();

    // Set by SetSettings; while true, the page's controls stay disabled.
    bool running_ = false;
    QCheckBox* dateDisplay_ = nullptr;
    QCheckBox* irig_ = nullptr;
    QCheckBox* hardware_ = nullptr;
    QCheckBox* sendSchedule_ = nullptr;
    QComboBox* zone_ = nullptr;
    QLineEdit* hours_ = nullptr;
    QLineEdit* minutes_ = nullptr;
    QWidget* reset_ = nullptr;
};
