// The window as a mirror of the engine: controls, menus, status bar, event
// list and waveforms shown as the engine holds them. Updates made here
// dispatch nothing.

#include "faultor/control_ids.h"
#include "faultor_main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace faultor {

// Looks up widgets by id and uses the result unchecked, so the controls have to be built before
// this runs, and a new row in the table needs a control with that id.
void FaultorMain::setTooltips()
{
    const std::pair<int, const char*> tips[] = {
        {id::CopyDown, "Copy Trigger-Pattern to TX-Pattern"},
        {id::CopyUp, "Copy TX-Pattern to Trigger-Pattern"},
        {id::Swap, "Swap Trigger- and TX-Patterns"},
        {id::Nets, "Choose from a list of available CAN busses"},
        {id::Open, "Opens (or closes) a handle to an EIU"},
        {id::Baudrate, "Baudrate to be set on \"Open\""},
        {id::Configure, "Write selected configuration To EIU"},
        {id::Start, "Arms (or disarms) the configured EIU"},
        {id::Trigger, "Immediately triggers the EIU without waiting for an event to occurr"},
        {id::ModeBitpattern, "Trigger Mode: Bit Pattern Matching with above Trigger-Pattern and -Mask (optionally on "
                             "destuffed bitstream)"},
        {id::ModeArbitration,
         "Trigger Mode: TX-Pattern arbitrates the CAN bus like a normal CAN frame (optionally abort on error)"},
        {id::ModeTimestamp,
         "Trigger Mode: A (possibly repeating) time offset (optionally inject only when bus is idle)"},
        {id::ModeFieldPosition, "Trigger Mode: A specific part of CAN frames (e.g. DLC)"},
        {id::ModeManual, "Trigger Mode: Manual, use \"Trigger\" button"},
        {id::ModeExternal, "Trigger Mode: Trigger event of one or more EIUs or external input"},
        {id::Offset, "Choose between several offsets to trigger the EIU (influenced by \"From Start\" checkbox)"},
        {id::TimestampText, "Time to trigger the EIU, formats: 0xX, +0xX, +Dus, +Dms, +Ds"},
        {id::FromStart, "When checked, the combobox sets offsets relative to the starting point"},
        {id::FieldPosition, "Select a field in a CAN frame to trigger on"},
        {id::EccText, "Here the code for a selected field of a CAN frame can be seen (or entered directly)"},
        {id::ExternalInput, "Use external input"},
        {id::Repeat, "Repeat configured setup after trigger event occurred"},
        {id::RepeatCount, "Number of times to repeat injection of TX-Pattern (0=infinite)"},
        {id::ArmDelayed, "With \"Repeat\" option, delay rearming of EIU"},
        {id::ArmDelay, "Number of bittimes to delay the rearming of an EIU"},
        {id::ActionDelayed, "Delay injection of TX-Pattern by n bittimes after Trigger event"},
        {id::ActionDelay, "Number of bittimes to delay injection of TX-Pattern"},
        {id::TriggerOption, "Option depends on selected Trigger mode"},
        {id::EventList, "List of error events"},
        {id::Presets, "A few handy trigger presets"},
    };
    for (const auto& [id, tip] : tips)
        controlWidget(id)->setToolTip(QLatin1String(tip));
    // The four check boxes have consecutive ids, so n is both the id offset and the unit number:
    // External0 + 2 gets "EIU #2".
    for (int n = 0; n < 4; ++n)
        controlWidget(id::External0 + n)->setToolTip(QStringLiteral("Use trigger event from EIU #%1").arg(n));
    // Both pattern rows use the same field offsets from their own base id, so one pass per base
    // gives the two rows identical tips.
    for (const int base : {id::kTriggerBase, id::kTxBase}) {
        const auto tip = [&](int field, const QString& text) { controlWidget(base + field)->setToolTip(text); };
        tip(id::kFrameId, QStringLiteral("CAN ID, Up to eigth hexadecimal digits (Bit 29 for 20b)"));
        tip(id::kFrameLen, QStringLiteral("CAN DLC, Up to two hexadecimal digits (Bit 4 for RTR)"));
        for (int n = 0; n < 8; ++n)
            tip(id::kFrameData0 + n, QStringLiteral("CAN Data Byte %1, Up to two hexadecimal digits").arg(n));
        tip(id::kFrameEcc,
            QStringLiteral("ECC, Enter two hexadecimal digits with a code of a CAN frame field (see \"At field "
                           "position\") to generate an erroneous bitstream "));
        tip(id::kGenerate, QStringLiteral("Generate a bitstream with the data given on the left"));
        const QString window = QStringLiteral("Can be used either to select only a part of the shown bitstream or to "
                                              "determine the length of for constant stream generation");
        tip(id::kFirst, window);
        tip(id::kLast, window);
        tip(id::kDominant, QStringLiteral("Generate a bitstream of n dominant bits (\"First\"/\"Last\" determine n)"));
        tip(id::kRecessive,
            QStringLiteral("Generate a bitstream of n recessive bits (\"First\"/\"Last\" determine n)"));
        tip(id::kAddBit, QStringLiteral("Add a bit to the end of the bitstream"));
        tip(id::kRemoveBit, QStringLiteral("Delete the last bit of the bitstream"));
    }
}

// Brings one widget in line with the engine's state for the same id. The widget's Qt class decides
// which parts of the state apply: an edit takes only text, a spin box range and value, a combo box
// items, row and text.
void FaultorMain::showControl(int id)
{
    QWidget* widget = controlWidget(id);
    // The engine may report a change for an id that has no widget here; there is nothing to show
    // then.
    if (!widget)
        return;
    const ControlState& state = engine_.control(id);
    // Holds back this widget's signals until the function returns. Without it, setting a value
    // would look like user input and go back to the engine's dispatch.
    const QSignalBlocker blocker(widget);
    widget->setEnabled(state.enabled);
    widget->setVisible(state.visible);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // QLineEdit::setText() moves the cursor to the end and clears the undo history, so an edit
        // that already shows the text is left alone while the user types.
        if (edit->text() != state.text)
            edit->setText(state.text);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(state.text);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setText(state.text);
        check->setChecked(state.value != 0);
    } else if (auto* option = qobject_cast<QRadioButton*>(widget)) {
        option->setText(state.text);
        // Qt ignores setChecked(false) on the checked button of an auto-exclusive group, so there
        // the old mode goes off when the new mode's button is checked, whichever of the two is
        // refreshed first.
        option->setChecked(state.value != 0);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        // The range has to come first because setValue() clamps to it: with QSpinBox's default
        // maximum of 99, a value of 5000 would end up as 99.
        spin->setRange(state.minimum, state.maximum);
        spin->setValue(state.value);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (int row = 0; row < combo->count(); ++row)
            items.append(combo->itemText(row));
        // The list is refilled only when it differs from the engine's, which spares an unchanged
        // combo box the clearing and refilling at each refresh.
        if (items != state.items) {
            combo->clear();
            combo->addItems(state.items);
        }
        // Needed after a refill too, since filling an empty combo box selects its first row by
        // itself. A value of -1 leaves no row selected.
        combo->setCurrentIndex(state.value);
        // Has to follow setCurrentIndex(), which overwrites the edit text. For typed text that
        // matches no item the row is -1 and the edit field was just emptied, so the text is put
        // back here.
        if (combo->isEditable() && combo->currentText() != state.text)
            combo->setEditText(state.text);
    } else if (auto* label = qobject_cast<QLabel*>(widget); label && state.kind == ControlKind::Label) {
        label->setText(state.text);
    }
}

void FaultorMain::showAllControls()
{
    for (const auto& [id, widget] : controls_)
        showControl(id);
}

void FaultorMain::showMenus()
{
    for (const auto& [id, action] : menuActions_) {
        if (action->isCheckable()) {
            // setChecked() on an action emits toggled(), which must not be taken for a choice by
            // the user.
            const QSignalBlocker blocker(action);
            action->setChecked(engine_.menuChecked(id));
        }
    }
    // The Save entry names the current settings file, so its text is refreshed along with the
    // marks. The action must already be in the map, as operator[] would insert a null pointer for
    // a missing one.
    menuActions_[menu::Save]->setText(engine_.saveMenuText());
}

void FaultorMain::showStatus()
{
    for (int field = 0; field < kStatusFields; ++field) {
        // The lamp field shows a picture instead of text. The numeric value of Lamp is the index
        // into lamps_, so the pixmaps have to be stored in the order of the enum.
        if (field == kStatusLampField)
            statusLabels_[size_t(field)]->setPixmap(lamps_[size_t(engine_.lamp())]);
        else
            statusLabels_[size_t(field)]->setText(engine_.statusField(field));
    }
}

void FaultorMain::showEvents()
{
    auto* list = static_cast<QListWidget*>(controlWidget(id::EventList));
    list->clear();
    list->addItems(engine_.eventLines());
    // Makes the last line current: 12 lines give row 11, and an empty list gives -1, which means
    // no current row.
    list->setCurrentRow(list->count() - 1);
}

// Draws one pattern into its own kept image, then hands the label a pixmap made from it. Slot 0 is
// the trigger pattern, slot 1 the TX pattern.
void FaultorMain::renderPattern(int base)
{
    const int image = base == id::kTxBase ? 1 : 0;
    QImage& waveform = waveforms_[size_t(image)];
    // The engine's LayoutWindow() lays out the bit cells with the same 20 pixel deduction. Both
    // must change together, or the drawn bits and the double-click positions no longer match.
    const int width = engine_.innerWidth() - 20;
    // The image is replaced only when the width changes. Until RenderWaveform() paints it, it
    // holds the previous drawing or, when new, uninitialised pixels.
    if (waveform.width() != width)
        waveform = QImage(width, kWaveformHeight, QImage::Format_RGB32);
    WaveformView view;
    view.showIfs = engine_.menuChecked(menu::ShowIfs);
    view.background = engine_.menuChecked(menu::WaveformBackground);
    view.bitCountMarker = engine_.menuChecked(menu::BitCountMarker);
    // Shading belongs to trigger matching, so the TX waveform is drawn without it whatever the
    // trigger option says.
    view.shadeStuffBits = base == id::kTriggerBase && engine_.triggerShadesStuffBits();
    RenderWaveform(waveform, engine_.pattern(base), view, fonts_);
    static_cast<QLabel*>(controlWidget(base == id::kTxBase ? id::TxWaveform : id::TriggerWaveform))
        ->setPixmap(QPixmap::fromImage(waveform));
}

}  // namespace faultor
