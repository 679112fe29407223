#pragma once

#include <QToolBar>

#include <map>

// A toolbar that carries controls (labels, buttons, edits, combo boxes) in
// the places of its command buttons, hides them while it stands upright at
// the left or right edge, and offers text and icon options. Every toolbar
// made in a run takes the next number for its saved state's value name
// ("ToolBarEx1", "ToolBarEx2" ...).
class CToolBarEx : public QToolBar {
    Q_OBJECT

public:
    explicit CToolBarEx(QWidget* parent = nullptr);

    // A command button the controls may take the place of.
    QAction* AddCommand(int commandId, const QString& text, const QIcon& icon = {});
    // Puts control in the place of the command's button, at its own size
    // and vertically centred; without such a button it stays hidden. The
    // toolbar owns the control. Returns it.
    QWidget* InsertControl(QWidget* control, int commandId);
    void SetToolBarControlsFont(const QFont& font);
    void AutoSize();

    // 0 text under the icons, 1 text beside the icons of the buttons that
    // have one, 2 no text.
    void SetTextOptions(int option);
    // 0 small icons (16 x 15), 1 large icons (24 x 24).
    void SetIconOptions(int option);
    int textOption() const { return textOption_; }
    int iconOption() const { return iconOption_; }
    QString StateValueName() const { return QStringLiteral("ToolBarEx%1").arg(number_); }

    bool m_bHideControlsOnVertical = true;

private:
    void onOrientation(Qt::Orientation orientation);

    std::map<int, QAction*> commands_;
    std::map<QWidget*, QAction*> controls_;
    int textOption_ = -1;
    int iconOption_ = -1;
    int number_;
};
