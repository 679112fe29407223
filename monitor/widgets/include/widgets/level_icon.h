#pragma once

#include <QIcon>
#include <QWidget>

// An icon stretched to the control with an optional level bar along its
// bottom edge (the status line's bus-load indicator).
class CLevelIconStatic : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void ShowIcon(const QIcon& icon);
    // The bar's height in pixels; 0 for none.
    void SetLevel(int pixels);
    int level() const { return level_; }

    static QColor LevelColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
    int level_ = 0;
};
