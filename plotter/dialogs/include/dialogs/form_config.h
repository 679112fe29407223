/*
 * Declares the plot option values and the dialog that shows them on three tabs. An owner passes a
 * PlotViewOptions to setOptions(), lets the user edit the widgets, and collects a new value from
 * options(). No copy of the options is kept as a member, so the widgets themselves carry the state
 * between those two calls.
 */
#pragma once

#include <QColor>
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

// What the plot view options hold; the defaults of its three tabs.
struct PlotViewOptions {
    QColor background = Qt::white;
    QColor grid = Qt::darkGray;
    QColor marker1 = Qt::blue;
    QColor marker2 = Qt::blue;
    int bufferSize = 5000;
    int refreshTime = 250;
    int lineWidth = 1;
    bool continuous = true;
    bool antialiasing = false;
    bool legend = true;
};

// The pointers have no initial value, so none may be read before setupUi() has run.
struct Ui_FormConfig {
    QTabWidget* tabWidget;
    QLabel* colorCanvasBackground;
    QLabel* colorGrid;
    QLabel* colorMarker1;
    QLabel* colorMarker2;
    QLabel* textLabelCanvasBackground;
    QLabel* textLabelGrid;
    QLabel* textLabelMarker1;
    QLabel* textLabelMarker2;
    QPushButton* pushButtonDefaultColors;
    QSpinBox* spinBoxBufferSize;
    QSpinBox* spinBoxRefreshTime;
    QPushButton* pushButtonDefaultBuffers;
    QSpinBox* spinBoxLineWidth;
    QCheckBox* checkBoxContinous;
    QCheckBox* checkBoxAntialiasing;
    QCheckBox* checkBoxLegend;
    QPushButton* pushButtonDefaultCurves;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
    QPushButton* buttonApply;
    void setupUi(QDialog* dialog);
};

// "Plot View Options": colours, buffer and refresh, curve drawing. The
// dialog only holds values; its owner fills it and reads it back.
class MFormConfig : public QDialog {
    Q_OBJECT
public:
    explicit MFormConfig(QWidget* parent = nullptr);

    Ui_FormConfig form;
    // While running, the buffer size box is disabled but the refresh time stays editable.
    void setRunning(bool running);
    void setDefaultsAll();
    void setOptions(const PlotViewOptions& options);
    PlotViewOptions options() const;
    static void setSwatchColor(QWidget* swatch, const QColor& color);
    static QColor swatchColor(const QWidget* swatch);

public slots:
    void on_pushButtonDefaultColors_clicked();
    // Resets the two spin boxes of this tab to 5000 and 250; colours and curve settings keep their
    // edited values.
    void on_pushButtonDefaultBuffers_clicked();
    void on_pushButtonDefaultCurves_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool running_ = false;
};
