#pragma once

#include <QLabel>
#include <QUrl>

#include <functional>

// A static label turned into a hyperlink: underlined on a transparent
// background, blue until visited and purple afterwards, with the hand
// cursor. A click opens the link target (the label's own text when no
// target is set) and then counts as visited; a target that cannot be
// opened only beeps.
class CStaticLink : public QLabel {
    Q_OBJECT
public:
    explicit CStaticLink(const QString& text, QWidget* parent = nullptr);

    void setLinkTarget(const QString& target) { target_ = target; }
    QString linkTarget() const { return target_.isEmpty() ? text() : target_; }
    bool visited() const { return visited_; }

    // How a target is opened; QDesktopServices::openUrl unless replaced.
    using Opener = std::function<bool(const QUrl&)>;
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    static const QColor& unvisitedColor();
    static const QColor& visitedColor();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateLook();

    QString target_;
    bool visited_ = false;
    Opener opener_;
};
