/*
 * Creates six labels without a layout, as children of a widget that hides itself, so they have an
 * owner from the start and stay unseen for as long as they remain its children.
 */
#include "form_status_bar.h"

#include <QLabel>

namespace {
QLabel* label(QWidget* form, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromLatin1(text), form);
    l->setObjectName(QLatin1String(name));
    return l;
}
}  // namespace

void Ui_FormStatusBar::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("FormStatusBar"));
    textLabelModePicture = label(form, "textLabelModePicture", "");
    textLabelModePicture->setFixedWidth(16);
    textLabelProjectFile = label(form, "textLabelProjectFile", "(Project)");
    textLabelDataFile = label(form, "textLabelDataFile", "(Data)");
    textLabelMode = label(form, "textLabelMode", "textLabelMode");
    textLabelDataFileHeader = label(form, "textLabelDataFileHeader", "Data:");
    textLabelProjectFileHeader = label(form, "textLabelProjectFileHeader", "Prj:");
}

FormStatusBar::FormStatusBar(QWidget* parent) : QWidget(parent)
{
    form.setupUi(this);
    // Without this, showing the parent would show this widget too, with its labels lying on top of
    // each other.
    hide();
}
