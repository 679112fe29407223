#pragma once

#include <QLineEdit>

// An edit that keeps only decimal digits, whatever is typed or pasted.
class CNumberEdit final : public QLineEdit {
public:
    explicit CNumberEdit(QWidget* parent = nullptr);
};
