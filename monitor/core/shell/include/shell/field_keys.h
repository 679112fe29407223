#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;
class QComboBox;

// The keys the Net and Bitrate fields take: the Net field digits, the
// Bitrate field hexadecimal digits and "." (each with backspace and
// carriage return); Space and Return open the field's list, or close it
// when it is open, and go no further.
namespace field_keys {

bool NetFieldAccepts(char32_t typed);
bool BitrateFieldAccepts(char32_t typed);

}  // namespace field_keys

class ComboFieldKeys : public QObject {
    Q_OBJECT
public:
    ComboFieldKeys(QComboBox* box, bool (*accepts)(char32_t));

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* box_;
    bool (*accepts_)(char32_t);
};

// The frame list takes no typed characters, so that typing never moves the
// selection; "*" toggles a bookmark.
class FrameListKeys : public QObject {
    Q_OBJECT
public:
    FrameListKeys(QAbstractItemView* list, std::function<void()> toggleBookmark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> toggleBookmark_;
};
