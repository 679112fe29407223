/*
 * Edits the plot view options on three tabs: colours, buffer and curves. setOptions loads a set of
 * options into the widgets and options() reads it back; between the two, the widgets are the only
 * store, with each colour held in the palette of its swatch. Clicks on a swatch are caught by an
 * event filter that opens a colour dialog. The Defaults buttons change one tab at a time and take
 * their values from a default-built PlotViewOptions.
 */
#include "dialogs/form_config.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A colour field made from an empty label. It needs the minimum size because it has no text to
// give it one, and the automatic fill so that the background colour in its palette is painted.
QLabel* swatch(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumSize(30, 20);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAutoFillBackground(true);
    return label;
}

QPushButton* defaultsButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(QObject::tr("Defaults"), parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QObject::tr("Set default parameters for this tab."));
    return button;
}

// The range must be set before the value, because setValue clamps to the current range. A new spin
// box ends at 99, so a start value of 10000 would be cut to 99.
QSpinBox* spinBox(QWidget* parent, const char* name, int min, int max, int step, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setValue(value);
    box->setMinimumSize(70, 20);
    return box;
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Creates and lays out the widgets and connects OK and Cancel; the constructor adds what needs the
// MFormConfig object. The start values of the spin boxes hold only until setOptions or a Defaults
// button replaces them.
void Ui_FormConfig::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("FormConfig"));
    dialog->resize(265, 243);
    dialog->setWindowTitle(QObject::tr("Plot View Options"));
    tabWidget = new QTabWidget(dialog);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));

    // Created without a parent, like the other two pages; addTab makes the tab widget their owner.
    auto* colors = new QWidget;
    colors->setObjectName(QStringLiteral("Widget2"));
    colorCanvasBackground = swatch(colors, "colorCanvasBackground");
    colorGrid = swatch(colors, "colorGrid");
    colorMarker1 = swatch(colors, "colorMarker1");
    colorMarker2 = swatch(colors, "colorMarker2");
    textLabelCanvasBackground = new QLabel(QObject::tr("Background"), colors);
    textLabelGrid = new QLabel(QObject::tr("Grid"), colors);
    textLabelMarker1 = new QLabel(QObject::tr("Marker 1"), colors);
    textLabelMarker2 = new QLabel(QObject::tr("Marker 2"), colors);
    pushButtonDefaultColors = defaultsButton(colors, "pushButtonDefaultColors");
    auto* colorGridLayout = new QGridLayout(colors);
    // Fixes the order of the rows. A further colour also needs an entry in the table of
    // eventFilter, or a click on it does nothing.
    const std::pair<QLabel*, QLabel*> colorRows[] = {{colorCanvasBackground, textLabelCanvasBackground},
                                                     {colorGrid, textLabelGrid},
                                                     {colorMarker1, textLabelMarker1},
                                                     {colorMarker2, textLabelMarker2}};
    int row = 0;
    for (const auto& [box, label] : colorRows) {
        colorGridLayout->addWidget(box, row, 0);
        colorGridLayout->addWidget(label, row, 1);
        ++row;
    }
    colorGridLayout->setColumnStretch(1, 1);
    // After the loop, row is 4, the first free row below the colours.
    colorGridLayout->addWidget(pushButtonDefaultColors, row, 1, Qt::AlignRight);
    tabWidget->addTab(colors, QObject::tr("Color"));

    auto* buffers = new QWidget;
    buffers->setObjectName(QStringLiteral("TabPage_2"));
    // From 100 to 100000 points in steps of 100. Larger or smaller stored values are cut to these
    // limits.
    spinBoxBufferSize = spinBox(buffers, "spinBoxBufferSize", 100, 100000, 100, 10000);
    // Milliseconds, from 50 to 5000 in steps of 50.
    spinBoxRefreshTime = spinBox(buffers, "spinBoxRefreshTime", 50, 5000, 50, 250);
    pushButtonDefaultBuffers = defaultsButton(buffers, "pushButtonDefaultBuffers");
    auto* bufferLayout = new QGridLayout(buffers);
    bufferLayout->addWidget(spinBoxBufferSize, 0, 0);
    bufferLayout->addWidget(
        buddyLabel(QObject::tr("Buffer Size [curve points]"), spinBoxBufferSize, buffers, "textLabelBufferSize"), 0, 1);
    bufferLayout->addWidget(spinBoxRefreshTime, 1, 0);
    bufferLayout->addWidget(
        buddyLabel(QObject::tr("Refresh Time [msec]"), spinBoxRefreshTime, buffers, "textLabelRefreshTime"), 1, 1);
    // The empty row 2 takes up the spare height and pushes the button to the bottom of the page.
    bufferLayout->setRowStretch(2, 1);
    bufferLayout->addWidget(pushButtonDefaultBuffers, 3, 1, Qt::AlignRight);
    tabWidget->addTab(buffers, QObject::tr("Buffer"));

    auto* curves = new QWidget;
    curves->setObjectName(QStringLiteral("tab"));
    spinBoxLineWidth = spinBox(curves, "spinBoxLineWidth", 1, 4, 1, 1);
    auto* line = new QFrame(curves);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    checkBoxContinous = new QCheckBox(QObject::tr("Continuous Scrolling"), curves);
    checkBoxContinous->setObjectName(QStringLiteral("checkBoxContinous"));
    checkBoxAntialiasing = new QCheckBox(QObject::tr("Anti-Aliasing"), curves);
    checkBoxAntialiasing->setObjectName(QStringLiteral("checkBoxAntialiasing"));
    checkBoxLegend = new QCheckBox(QObject::tr("Legend"), curves);
    checkBoxLegend->setObjectName(QStringLiteral("checkBoxLegend"));
    pushButtonDefaultCurves = defaultsButton(curves, "pushButtonDefaultCurves");
    auto* curveLayout = new QGridLayout(curves);
    curveLayout->addWidget(spinBoxLineWidth, 0, 0);
    curveLayout->addWidget(buddyLabel(QObject::tr("Line width [pixels]"), spinBoxLineWidth, curves, "label"), 0, 1);
    // The line and the check boxes span both columns, as they have no separate label.
    curveLayout->addWidget(line, 1, 0, 1, 2);
    curveLayout->addWidget(checkBoxContinous, 2, 0, 1, 2);
    curveLayout->addWidget(checkBoxAntialiasing, 3, 0, 1, 2);
    curveLayout->addWidget(checkBoxLegend, 4, 0, 1, 2);
    curveLayout->addWidget(pushButtonDefaultCurves, 5, 1, Qt::AlignRight);
    tabWidget->addTab(curves, QObject::tr("Curves"));

    buttonOk = new QPushButton(QObject::tr("&OK"), dialog);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    // Enter triggers OK unless another of the auto-default buttons has the focus.
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(QObject::tr("&Cancel"), dialog);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttonApply = new QPushButton(QObject::tr("&Apply"), dialog);
    buttonApply->setObjectName(QStringLiteral("buttonApply"));
    buttonApply->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    buttons->addWidget(buttonApply);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(tabWidget);
    layout->addLayout(buttons);
    QObject::connect(buttonOk, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

MFormConfig::MFormConfig(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    form.setupUi(this);
    // A QLabel has no clicked signal, so presses on the swatches are caught in eventFilter.
    for (QLabel* s : {form.colorCanvasBackground, form.colorGrid, form.colorMarker1, form.colorMarker2})
        s->installEventFilter(this);
    // The slots are connected by hand, and setupUi does not call connectSlotsByName. Adding that
    // call would run each of them twice per click.
    connect(form.pushButtonDefaultColors, &QPushButton::clicked, this,
            &MFormConfig::on_pushButtonDefaultColors_clicked);
    connect(form.pushButtonDefaultBuffers, &QPushButton::clicked, this,
            &MFormConfig::on_pushButtonDefaultBuffers_clicked);
    connect(form.pushButtonDefaultCurves, &QPushButton::clicked, this,
            &MFormConfig::on_pushButtonDefaultCurves_clicked);
}

// Locks the buffer size while running; the other settings can still be edited. The state is also
// kept in running_.
void MFormConfig::setRunning(bool running)
{
    running_ = running;
    form.spinBoxBufferSize->setEnabled(!running);
}

// Stores the colour in the swatch's palette, which both shows it and keeps it for swatchColor. The
// brush is set for all colour groups, so the swatch looks the same when the window loses the
// focus.
void MFormConfig::setSwatchColor(QWidget* swatch, const QColor& color)
{
    // A changed copy has to be set again, since a widget's palette can't be edited in place.
    QPalette palette = swatch->palette();
    palette.setBrush(QPalette::All, swatch->backgroundRole(), QBrush(color));
    swatch->setPalette(palette);
    swatch->setAutoFillBackground(true);
}

QColor MFormConfig::swatchColor(const QWidget* swatch)
{
    // Asks for the same role that setSwatchColor writes. If the two differed, options() would
    // return a colour the user never chose.
    return swatch->palette().brush(QPalette::Current, swatch->backgroundRole()).color();
}

void MFormConfig::on_pushButtonDefaultColors_clicked()
{
    // A fresh object carries the defaults, so they are defined in one place and not repeated here.
    // Only the widgets change; the values count once options() is read.
    const PlotViewOptions defaults;
    setSwatchColor(form.colorCanvasBackground, defaults.background);
    setSwatchColor(form.colorGrid, defaults.grid);
    setSwatchColor(form.colorMarker1, defaults.marker1);
    setSwatchColor(form.colorMarker2, defaults.marker2);
}

void MFormConfig::on_pushButtonDefaultBuffers_clicked()
{
    const PlotViewOptions defaults;
    form.spinBoxBufferSize->setValue(defaults.bufferSize);
    form.spinBoxRefreshTime->setValue(defaults.refreshTime);
}

// Covers the line width and the three check boxes of the Curves tab.
void MFormConfig::on_pushButtonDefaultCurves_clicked()
{
    const PlotViewOptions defaults;
    form.spinBoxLineWidth->setValue(defaults.lineWidth);
    form.checkBoxAntialiasing->setChecked(defaults.antialiasing);
    form.checkBoxContinous->setChecked(defaults.continuous);
    form.checkBoxLegend->setChecked(defaults.legend);
}

// Reuses the slots of the three buttons, so an option added to its tab's slot is reset here as
// well.
void MFormConfig::setDefaultsAll()
{
    on_pushButtonDefaultColors_clicked();
    on_pushButtonDefaultBuffers_clicked();
    on_pushButtonDefaultCurves_clicked();
}

// The counterpart of options(): a new field needs a line in both, and one in its tab's Defaults
// slot. Spin boxes clamp what they get, so a buffer size of 50 is shown, and later returned, as
// 100.
void MFormConfig::setOptions(const PlotViewOptions& o)
{
    setSwatchColor(form.colorCanvasBackground, o.background);
    setSwatchColor(form.colorGrid, o.grid);
    setSwatchColor(form.colorMarker1, o.marker1);
    setSwatchColor(form.colorMarker2, o.marker2);
    form.spinBoxBufferSize->setValue(o.bufferSize);
    form.spinBoxRefreshTime->setValue(o.refreshTime);
    form.spinBoxLineWidth->setValue(o.lineWidth);
    form.checkBoxContinous->setChecked(o.continuous);
    form.checkBoxAntialiasing->setChecked(o.antialiasing);
    form.checkBoxLegend->setChecked(o.legend);
}

PlotViewOptions MFormConfig::options() const
{
    // Starts from the defaults, so a field without a widget here would come back with its default
    // value, not with the one given to setOptions.
    PlotViewOptions o;
    o.background = swatchColor(form.colorCanvasBackground);
    o.grid = swatchColor(form.colorGrid);
    o.marker1 = swatchColor(form.colorMarker1);
    o.marker2 = swatchColor(form.colorMarker2);
    o.bufferSize = form.spinBoxBufferSize->value();
    o.refreshTime = form.spinBoxRefreshTime->value();
    o.lineWidth = form.spinBoxLineWidth->value();
    o.continuous = form.checkBoxContinous->isChecked();
    o.antialiasing = form.checkBoxAntialiasing->isChecked();
    o.legend = form.checkBoxLegend->isChecked();
    return o;
}

// Opens the colour dialog when a swatch is pressed. The button is not looked at, so a right click
// works as well as a left one.
bool MFormConfig::eventFilter(QObject* watched, QEvent* event)
{
    // False passes the event on, which lets the swatches paint and resize as usual.
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    // The names go into the title of the colour dialog, as in "Select Grid Color".
    const std::pair<QLabel*, const char*> swatches[] = {{form.colorCanvasBackground, "Background"},
                                                        {form.colorGrid, "Grid"},
                                                        {form.colorMarker1, "Marker 1"},
                                                        {form.colorMarker2, "Marker 2"}};
    for (const auto& [box, name] : swatches) {
        if (watched != box)
            continue;
        // Starts with the swatch's present colour and blocks until the user has chosen.
        const QColor color = QColorDialog::getColor(swatchColor(box), this, tr("Select %1 Color").arg(tr(name)));
        // Cancel returns an invalid colour, and the swatch keeps the one it had.
        if (color.isValid())
            setSwatchColor(box, color);
        // The press is used up even after Cancel, so the label doesn't handle it again.
        return true;
    }
    return false;
}
