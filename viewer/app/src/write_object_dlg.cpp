/*
 * Builds the Write Object window and carries out its write: the value text is converted,
 * downloaded to the node, and the outcome shown. Then one of two callbacks tells the caller to
 * read the subindex again or to show the record as written. prepared_ links the steps: a change of
 * type takes its text from there, and a write puts the new value back.
 */
#include "write_object_dlg.h"

#include "dictora/names.h"
#include "win/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Names the widget after its number, for example "control1014", so that it can be found by id, and
// returns it with its own type.
template <typename Widget>
Widget* withId(int id, Widget* widget)
{
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    return widget;
}

// The type names the combo offers, each once.
QStringList typeNames()
{
    // "(gen)" stands first; the contains test below drops it and other names when a later code
    // repeats them.
    QStringList names{QStringLiteral("(gen)")};
    for (int code = 1; code < 20; ++code) {
        const QString name = dictora::TypeNameTable(code);
        if (!names.contains(name)) {
            names << name;
        }
    }
    return names;
}

}  // namespace

// engine and readBack are kept as references and must outlive the dialog. The prepared texts are
// copied, so writes here do not change the caller's.
CWriteObjectDlg::CWriteObjectDlg(dictora::ViewerEngine& engine, int sub, const write_object::Prepared& prepared,
                                 bool& readBack, Callbacks callbacks, QWidget* parent)
    : QDialog(parent), engine_(engine), prepared_(prepared), readBack_(readBack), callbacks_(std::move(callbacks))
{
    setWindowTitle(QStringLiteral("Write Object"));
    index_ = withId(1013, new QLineEdit(QString::asprintf("%04X", engine.index()), this));
    index_->setReadOnly(true);
    sub_ = withId(1025, new QLineEdit(QString::number(sub), this));
    // Three characters are enough for 255 but still allow 999 or letters, so OnWrite checks the
    // range itself.
    sub_->setMaxLength(3);
    // The subindex edit's up-down buddy: arrows only, the edit shows the number.
    spin_ = withId(1040, new QScrollBar(Qt::Vertical, this));
    spin_->setRange(0, 255);
    // A vertical scroll bar normally counts down towards the top. Inverting appearance and
    // controls makes the upper arrow raise the number.
    spin_->setInvertedAppearance(true);
    spin_->setInvertedControls(true);
    spin_->setValue(sub);
    spin_->setFixedSize(16, sub_->sizeHint().height());
    type_ = withId(1014, new QComboBox(this));
    type_->addItems(typeNames());
    value_ = withId(1026, new QLineEdit(this));
    result_ = withId(1029, new QLabel(QStringLiteral("UNCHANGED"), this));
    result_->setMinimumWidth(360);
    result_->setWordWrap(true);
    readBackBox_ = withId(1052, new QCheckBox(QStringLiteral("Read back after write"), this));
    readBackBox_->setChecked(readBack_);
    auto* write = withId(1, new QPushButton(QStringLiteral("Write"), this));
    auto* close = withId(2, new QPushButton(QStringLiteral("Close"), this));
    // Enter in one of the edits triggers Write.
    write->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Index:"), this), 0, 0);
    grid->addWidget(index_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sub:"), this), 0, 2);
    auto* subRow = new QHBoxLayout;
    subRow->setSpacing(0);
    subRow->addWidget(sub_);
    subRow->addWidget(spin_);
    grid->addLayout(subRow, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Type:"), this), 1, 0);
    grid->addWidget(type_, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Value:"), this), 2, 0);
    grid->addWidget(value_, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Result:"), this), 3, 0);
    grid->addWidget(result_, 3, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(readBackBox_);
    buttons->addStretch();
    buttons->addWidget(write);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    updating_ = true;
    // Types of 0 and below, including the negative one of a row without a type, show the name of
    // code 0.
    type_->setCurrentText(dictora::TypeNameTable(prepared_.type <= 0 ? 0 : prepared_.type));
    value_->setText(write_object::valueFor(prepared_, prepared_.type));
    updating_ = false;

    // The signals are connected after the start values are set, so filling the window runs none of
    // these handlers.
    connect(spin_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!updating_) {
            sub_->setText(QString::number(value));
        }
    });
    connect(type_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!updating_) {
            OnTypeChanged();
        }
    });
    // Writes through the reference, so the caller has the choice at once and can offer it to the
    // next dialog.
    connect(readBackBox_, &QCheckBox::toggled, this, [this](bool checked) { readBack_ = checked; });
    connect(write, &QPushButton::clicked, this, &CWriteObjectDlg::OnWrite);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString CWriteObjectDlg::resultText() const
{
    return result_->text();
}

// Replaces the value by the prepared text of the new type; an entry that was typed but not written
// is lost. For a row with 3FC00000, changing to FLOAT offers 1.500000 in place of 0x3FC00000.
void CWriteObjectDlg::OnTypeChanged()
{
    value_->setText(write_object::valueFor(prepared_, dictora::TypeCodeFromName(type_->currentText())));
}

void CWriteObjectDlg::OnWrite()
{
    // Override cursors are stacked, so each way out has to restore this one. The early returns do
    // it before their message box, which then has a normal mouse pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    result_->setText(QStringLiteral("?"));
    bool ok = false;
    const int sub = sub_->text().toInt(&ok);
    if (!ok || sub < 0 || sub > 255) {
        QApplication::restoreOverrideCursor();
        win::MessageBox(this, QStringLiteral("Enter a subindex between 0 and 255!"), windowTitle(),
                        win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    // Converts before anything is sent, so a refused value causes no bus traffic. It also updates
    // prepared_, even if the download then fails.
    const write_object::Converted converted = write_object::convert(value_->text(), type_->currentText(), prepared_);
    if (!converted.refusal.isEmpty()) {
        QApplication::restoreOverrideCursor();
        win::MessageBox(this, converted.refusal, windowTitle(), win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    dictora::WrittenSubindexRecord record;
    record.length = int32_t(converted.bytes.size());
    // Relies on record.data having room for kLongestText bytes, the longest text convert lets
    // through.
    std::copy(converted.bytes.begin(), converted.bytes.end(), record.data);
    const uint32_t index = index_->text().toUInt(nullptr, 16);
    // The index is the one shown when the dialog was built, while net and node are asked from the
    // engine at each write. The record keeps result and abort code, so the callback gets a failed
    // write too.
    record.result = engine_.session().SdoDownload(engine_.net(), engine_.node(), index, uint32_t(sub), record.data,
                                                  record.length, &record.abortCode);
    result_->setText(write_object::resultText(record.result, record.abortCode));
    // The result is shown before either callback runs. Both callbacks may be empty and are then
    // skipped.
    if (readBack_) {
        if (callbacks_.refreshSubindex) {
            callbacks_.refreshSubindex(sub);
        }
    } else {
        // Without a read back no further transfer follows from here, so the session is closed at
        // once.
        engine_.session().SdoSessionClose();
        if (callbacks_.writtenSubindex) {
            callbacks_.writtenSubindex(sub, record);
        }
    }
    QApplication::restoreOverrideCursor();
}
