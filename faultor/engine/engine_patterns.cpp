// The two pattern editors: frame fields, generating, the window spins,
// copy and swap, the presets and example configurations, the TX export.

#include "faultor/engine.h"

#include "faultor/user_dialogs.h"
#include "faultor/vylan_binding.h"
#include "tables.h"
#include "win/messagebox.h"

#include <QSaveFile>

namespace faultor {
namespace {

// Blank text, or text that does not parse as a 32-bit hexadecimal number, counts as 0, so callers
// never see a parse error.
uint32_t hexField(const QString& text)
{
    bool ok = false;
    const uint32_t value = text.trimmed().toUInt(&ok, 16);
    return ok ? value : 0;
}

}  // namespace

// Copies the editor's text fields into the pattern record. The casts keep only the low byte of
// length and data: "108" in the length field is stored as 8.
void FaultorEngine::ReadFrameFields(int base)
{
    PatternRecord& pattern = patternOf(base);
    pattern.frame.id = int32_t(hexField(control(base + id::kFrameId).text));
    pattern.frame.len = uint8_t(hexField(control(base + id::kFrameLen).text));
    for (int n = 0; n < 8; ++n)
        pattern.frame.data[n] = uint8_t(hexField(control(base + id::kFrameData0 + n).text));
    pattern.ecc = hexField(control(base + id::kFrameEcc).text);
}

// The fields have to be read first because the bit stream is built from the record, not from the
// controls. When generating fails the record already holds the new frame values, but neither spins
// nor drawing are updated.
void FaultorEngine::generate(int base)
{
    ReadFrameFields(base);
    if (GenerateBitstream(patternOf(base), binding_, menuChecked(menu::ShowIfs)) != VYLAN_SUCCESS)
        return;
    showWindowSpins(base);
    RedrawPattern(base);
}

void FaultorEngine::showWindowSpins(int base)
{
    setValue(base + id::kFirst, int(patternOf(base).first));
    setValue(base + id::kLast, int(patternOf(base).last));
}

// Also marks the configuration as changed, which renderBoth avoids. Use this one after an edit and
// renderBoth when only the drawing is to be refreshed.
void FaultorEngine::RedrawPattern(int base)
{
    LayoutPatternCells(patternOf(base), innerWidth_ - 20);
    emit patternChanged(base);
    markConfigurationChanged();
}

void FaultorEngine::renderBoth()
{
    for (const int base : {id::kTriggerBase, id::kTxBase}) {
        LayoutPatternCells(patternOf(base), innerWidth_ - 20);
        emit patternChanged(base);
    }
}

// Any command other than the two copy commands swaps. CopyPattern takes the source first and the
// target second.
void FaultorEngine::CopyOrSwapPatterns(int command)
{
    if (command == menu::CopyTxToTrigger)
        CopyPattern(tx_, trigger_);
    else if (command == menu::CopyTriggerToTx)
        CopyPattern(trigger_, tx_);
    else
        SwapPatterns(trigger_, tx_);
    showWindowSpins(id::kTriggerBase);
    showWindowSpins(id::kTxBase);
    RedrawPattern(id::kTriggerBase);
    RedrawPattern(id::kTxBase);
}

// Rows 2 to 4 touch only the mask or the window and keep the trigger mode. Rows 6 to 8 also select
// bit pattern mode, and rows 10 to 14 load a whole example. Each path sets the preset box back to
// 0.
void FaultorEngine::ApplyPreset(int row)
{
    PatternRecord& trigger = trigger_;
    const FrameLayout& layout = trigger.layout;
    bool updateLabel = true;
    switch (row) {
    case 2:
        trigger.dontCare = {};
        updateLabel = false;
        break;
    case 3:
        trigger.dontCare.fill(0xFF);
        updateLabel = false;
        break;
    case 4:
        trigger.first = 0;
        // The test keeps the unsigned subtraction from wrapping when no frame has been generated.
        // With 47 bits the window is 0 to 46.
        trigger.last = layout.bit_count > 0 ? layout.bit_count - 1u : 0u;
        ClampPattern(trigger);
        updateLabel = false;
        break;
    case 6:
        trigger.dontCare = {};
        trigger.first = layout.pos_id;
        trigger.last = layout.pos_rtr > 0 ? layout.pos_rtr - 1u : 0u;
        // The window spans the whole identifier. In the extended format the two bits ahead of the
        // 18-bit part are SRR and IDE, not identifier bits, so they are excluded from the
        // comparison.
        if (trigger.frame.id & VYLAN_IDFLAG_29BIT) {
            setBitOf(trigger.dontCare.data(), layout.pos_id_ext - 2u, true);
            setBitOf(trigger.dontCare.data(), layout.pos_id_ext - 1u, true);
        }
        selectMode(id::ModeBitpattern);
        setValue(id::TriggerOption, 0);
        break;
    case 7:
        trigger.dontCare = {};
        trigger.first = layout.pos_data[0];
        trigger.last = layout.pos_crc > 0 ? layout.pos_crc - 1u : 0u;
        selectMode(id::ModeBitpattern);
        setValue(id::TriggerOption, 1);
        break;
    case 8:
        // Leaves only bit 0 and the bits from pos_dlc up to the first data bit to be compared.
        // With pos_dlc 15, pos_data[0] 19 and 50 bits, bits 1 to 14 and 19 to 49 are masked. The
        // window stays as it was.
        trigger.dontCare = {};
        for (unsigned n = 1; n < layout.pos_dlc; ++n)
            setBitOf(trigger.dontCare.data(), n, true);
        for (unsigned n = layout.pos_data[0]; n < layout.bit_count; ++n)
            setBitOf(trigger.dontCare.data(), n, true);
        selectMode(id::ModeBitpattern);
        setValue(id::TriggerOption, 0);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        if (!applyExample(row)) {
            setValue(id::Presets, 0);
            return;
        }
        break;
    default:
        setValue(id::Presets, 0);
        return;
    }
    // Rows 6 and 7 take their window from layout positions, which can come out reversed. A first
    // of 30 with a last of 18 becomes 18 to 18 before clamping.
    if (row >= 6 && row <= 7) {
        if (trigger.first > trigger.last)
            trigger.first = trigger.last;
        ClampPattern(trigger);
    }
    if (updateLabel)
        UpdateTriggerOptionLabel();
    // The examples change trigger_ after or without their own redraw, so the spins and the drawing
    // are brought up to date here for them too.
    showWindowSpins(id::kTriggerBase);
    setValue(id::Presets, 0);
    RedrawPattern(id::kTriggerBase);
}

// Returns false only for row 14 without a handle, before anything has been changed.
bool FaultorEngine::applyExample(int row)
{
    if (row == 14 && handle_ == VYLAN_NO_HANDLE) {
        binding_.ShowErrorBox(QStringLiteral("Please open a handle on a CAN net, first"));
        return false;
    }
    // Restoring the factory settings closes the unit. Row 14 is left out because it depends on the
    // open handle. Passing false keeps the window placement.
    if (row <= 13)
        RestoreFactorySettings(false);
    // Six equal bits in a row break the CAN stuffing rule, which allows five. The lambda redraws
    // the TX editor itself because ApplyPreset redraws only the trigger.
    const auto sixDominantTxBits = [this] {
        ResetPatternRange(tx_, 6, 0x00);
        showWindowSpins(id::kTxBase);
        RedrawPattern(id::kTxBase);
    };
    const auto oneRecessiveTriggerBit = [this] { ResetPatternRange(trigger_, 1, 0xFF); };
    switch (row) {
    case 10: {
        const char* data[8] = {"DE", "AD", "BE", "EF", "BA", "DD", "EA", "15"};
        setText(id::kTxBase + id::kFrameId, QStringLiteral("42"));
        setText(id::kTxBase + id::kFrameLen, QStringLiteral("8"));
        for (int n = 0; n < 8; ++n)
            setText(id::kTxBase + id::kFrameData0 + n, QLatin1String(data[n]));
        // Must follow the setText calls, since generate reads the frame back from these fields.
        generate(id::kTxBase);
        oneRecessiveTriggerBit();
        setValue(id::ArmDelayed, 0);
        setValue(id::ArmDelay, 0);
        selectMode(id::ModeArbitration);
        break;
    }
    case 11:
        oneRecessiveTriggerBit();
        sixDominantTxBits();
        selectMode(id::ModeFieldPosition);
        setValue(id::FieldPosition, 9);
        setText(id::EccText, fieldPositionCode(9));
        break;
    case 12:
        setText(id::kTriggerBase + id::kFrameId, QStringLiteral("42"));
        generate(id::kTriggerBase);
        // Valid only after generate, which builds the layout for the new identifier. The factory
        // settings leave all positions at 0.
        trigger_.first = trigger_.layout.pos_id;
        trigger_.last = trigger_.layout.pos_rtr > 0 ? trigger_.layout.pos_rtr - 1u : 0u;
        sixDominantTxBits();
        selectMode(id::ModeBitpattern);
        setValue(id::ActionDelayed, 1);
        setValue(id::ActionDelay, 3);
        break;
    case 13:
        setText(id::kTriggerBase + id::kFrameData0, QStringLiteral("42"));
        setText(id::kTriggerBase + id::kFrameLen, QStringLiteral("1"));
        generate(id::kTriggerBase);
        // With a length of 1, the window from the first data bit to the bit before the CRC covers
        // just this one data byte.
        trigger_.first = trigger_.layout.pos_data[0];
        trigger_.last = trigger_.layout.pos_crc > 0 ? trigger_.layout.pos_crc - 1u : 0u;
        sixDominantTxBits();
        selectMode(id::ModeBitpattern);
        setValue(id::ActionDelayed, 1);
        setValue(id::ActionDelay, 3);
        setValue(id::TriggerOption, 1);
        break;
    default:  // 14
        oneRecessiveTriggerBit();
        sixDominantTxBits();
        selectMode(id::ModeTimestamp);
        setValue(id::Offset, 3);
        setValue(id::FromStart, 1);
        setEnabled(id::TimestampText, false);
        // The offset is four times frequency_ in hexadecimal. A frequency of 1000000 gives
        // "+0x3D0900"; toUpper applies to the digits alone, so the "x" stays small.
        setTimestampText(QStringLiteral("+0x") + QString::number(4 * frequency_, 16).toUpper());
        break;
    }
    // Comes after the factory settings, which would switch repeat off again.
    setValue(id::Repeat, 1);
    SetRepeatEnabled();
    return true;
}

void FaultorEngine::ExportTxPattern()
{
    const std::optional<QString> answer = dialogs_.askText(
        QStringLiteral("Export tx-pattern"), QStringLiteral("TQ-Count per bit:"), QString::number(tqCount_));
    if (!answer || answer->trimmed().isEmpty())
        return;
    bool ok = false;
    const int tq = answer->trimmed().toInt(&ok, 10);
    if (!ok || tq < 1 || tq > 1000) {
        // Text that is no number is reported as 0, while a number out of range is shown as
        // entered, such as 2000.
        dialogs_.messageBox(QStringLiteral("Invalid tq \"") + QString::number(ok ? tq : 0) + QStringLiteral("\"."),
                            QStringLiteral("Error"), win::MB_OK | win::MB_ICONERROR);
        return;
    }
    // Kept before the file name is asked for, so the count is offered again even if that dialog is
    // cancelled.
    tqCount_ = tq;
    QString name = dialogs_.saveFileName(QStringLiteral("Export tx-pattern as..."), lastExportFile_,
                                         QStringLiteral("TX-Pattern (*.txp)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".txp")))
        name += QLatin1String(".txp");
    lastExportFile_ = name;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // export leaves an existing file as it was.
    QSaveFile file(name);
    const QByteArray bytes = TxPatternFileBytes(tx_, tq);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        dialogs_.messageBox(QStringLiteral("Cannot create \"") + name + QStringLiteral("\"."), QStringLiteral("Error"),
                            win::MB_OK | win::MB_ICONERROR);
}

}  // namespace faultor
