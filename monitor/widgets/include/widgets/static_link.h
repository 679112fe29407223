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

    // A clickable label instead of a link: no underline, nothing opened,
    // and each click reported by clicked().
    void setUnderline(bool underline);
    void setOpenOnClick(bool open) { openOnClick_ = open; }
    void setNotifyParent(bool notify) { notifyParent_ = notify; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateLook();

    QString target_;
    bool visited_ = false;
    bool openOnClick_ = true;
    bool notifyParent_ = false;
    Opener opener_;
};
