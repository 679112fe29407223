/*
 * Builds a tabbed dialog whose pages come from a shared library chosen by the device's class.
 * forDevice creates the empty sheet first, then calls the library's EnumPropPages with takePage as
 * callback and the sheet as its context, and hands the sheet out only if a page arrived. From then
 * on sheet and pages are tied by names alone: a page's changed() signal enables Apply, and
 * applyPages invokes each page's "apply".
 */
#include "property_sheet.h"

#include <panelix/panelix.h>
#include <win/library.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct ClassProvider {
    const char* deviceClass;
    const char* library;
};

// The provider libraries of the device classes, loaded by name.
constexpr ClassProvider kProviders[] = {{"CAN", "libpanelix.so"}};

// The class must match exactly, including case; null tells forDevice that there is no provider.
const char* providerOf(const std::string& deviceClass)
{
    for (const auto& provider : kProviders)
        if (deviceClass == provider.deviceClass)
            return provider.library;
    return nullptr;
}

}  // namespace

// The widgets are created without a parent; adding them to the dialog's layout makes the dialog
// own and delete them.
PropertySheet::PropertySheet(const panelix::Device& device)
    : pages_(new QTabWidget),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply))
{
    setWindowTitle(tr("%1 Properties").arg(QString::fromStdString(device.shownName())));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons_);
    apply_ = buttons_->button(QDialogButtonBox::Apply);
    apply_->setEnabled(false);
    // accept is virtual, so OK reaches the override below and applies the pages before closing,
    // while Cancel closes without applying.
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &PropertySheet::applyPages);
}

// The provider stays loaded once a sheet used it: Qt may still hold its
// type data after the pages are gone.
std::unique_ptr<PropertySheet> PropertySheet::forDevice(const panelix::Device& device, std::string& error)
{
    const char* library = providerOf(device.deviceClass);
    if (!library) {
        error = "no property pages for devices of class \"" + device.deviceClass + "\"";
        return nullptr;
    }
    // Needed before the library is called, since the callback puts tabs into it. Each failure
    // return below destroys it together with the pages it took.
    std::unique_ptr<PropertySheet> sheet(new PropertySheet(device));
    const win::HMODULE provider = win::LoadLibrary(library);
    if (!provider) {
        error = win::LibraryErrorText();
        return nullptr;
    }
    using EnumPages = int (*)(const PANELIX_PROPPAGE_REQUEST*, PANELIX_ADD_PROPPAGE, void*);
    const auto enumPages = reinterpret_cast<EnumPages>(win::GetProcAddress(provider, "EnumPropPages"));
    if (!enumPages) {
        error = std::string(library) + " has no entry EnumPropPages";
        return nullptr;
    }
    // The request only borrows the path's characters, which live as long as the caller's device.
    const PANELIX_PROPPAGE_REQUEST request{device.instancePath.c_str()};
    // Both checks count: the provider may answer zero, or report success without having handed
    // over a page.
    if (!enumPages(&request, &PropertySheet::takePage, sheet.get()) || sheet->pages_->count() == 0) {
        error = std::string(library) + " offers no page for " + device.instancePath;
        return nullptr;
    }
    return sheet;
}

// Static, because the library gets a plain function pointer and passes the sheet back as the
// untyped second argument. The page must arrive as a QWidget pointer, since the cast from void*
// adjusts and checks nothing.
int PropertySheet::takePage(void* page, void* sheet)
{
    auto* self = static_cast<PropertySheet*>(sheet);
    auto* widget = static_cast<QWidget*>(page);
    // The tab widget takes ownership of the page, and the page's window title becomes the tab's
    // label.
    self->pages_->addTab(widget, widget->windowTitle());
    // The page's own signal: the sheet knows it by name only.
    connect(widget, SIGNAL(changed()), self, SLOT(pageChanged()));
    return 1;
}

void PropertySheet::pageChanged()
{
    apply_->setEnabled(true);
}

void PropertySheet::applyPages()
{
    // The direct connection runs each page's apply before the loop goes on, so Apply is greyed out
    // only after the pages have run. The method is found by name and must be known to Qt's
    // meta-object system.
    for (int i = 0; i < pages_->count(); ++i)
        QMetaObject::invokeMethod(pages_->widget(i), "apply", Qt::DirectConnection);
    apply_->setEnabled(false);
}

// The pages are applied even when no change was reported, and before the dialog closes.
void PropertySheet::accept()
{
    applyPages();
    QDialog::accept();
}
