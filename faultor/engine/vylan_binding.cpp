#include "faultor/vylan_binding.h"

#include "faultor/user_dialogs.h"
#include "vylan/error_names.h"
#include "win/library.h"
#include "win/messagebox.h"

#include <cstring>
#include <utility>

namespace faultor {
namespace {

struct EntryName {
    const char* name;
    bool essential;
};

constexpr EntryName kEntries[VylanBinding::EntryCount] = {
    {"canOpen", true},         {"canClose", true},     {"canGetBaudrate", false}, {"canSetBaudrate", true},
    {"canIdAdd", true},        {"canIdDelete", false}, {"canIdRegionAdd", false}, {"canIdRegionDelete", false},
    {"canTake", true},         {"canTakeT", false},    {"canRead", true},         {"canReadT", false},
    {"canWrite", false},       {"canWriteT", false},   {"canSend", true},         {"canSendT", false},
    {"canStatus", false},      {"canIoctl", false},    {"canFormatError", false}, {"canFormatEvent", false},
    {"canFormatFrame", false},
};

QString hex8(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

int VylanBinding::LoadVylanLibrary(unsigned flags, const std::string& library)
{
    if (loaded_)
        return 0;
    module_ = win::LoadLibrary(library);
    if (!module_) {
        if (!(flags & kNoErrorBoxes))
            dialogs_.messageBox(QStringLiteral("libvylan.so cannot be loaded ?!?!!!"), QStringLiteral("Error"),
                                win::MB_OK);
        return 1;
    }
    QString missing;
    bool essentialMissing = false;
    for (int entry = 0; entry < EntryCount; ++entry) {
        entries_[size_t(entry)] = win::GetProcAddress(module_, kEntries[entry].name);
        if (!entries_[size_t(entry)]) {
            missing += QLatin1Char(' ') + QLatin1String(kEntries[entry].name);
            essentialMissing |= kEntries[entry].essential;
        }
    }
    const auto unload = [this] {
        win::FreeLibrary(module_);
        module_ = nullptr;
        entries_ = {};
        return 1;
    };
    if (essentialMissing) {
        if (!(flags & kNoErrorBoxes))
            dialogs_.messageBox(QStringLiteral("libvylan.so is missing some important functions:\n") + missing +
                                    QStringLiteral("\n\nCannot continue."),
                                QStringLiteral("Error"), win::MB_OK);
        return unload();
    }
    if (!missing.isEmpty() && !(flags & kAcceptMissingOptional)) {
        const int answer = dialogs_.messageBox(
            QStringLiteral("libvylan.so is missing some functions:\n") + missing +
                QStringLiteral("\n\nContinue anyway (functions will return VYLAN_NOT_IMPLEMENTED) ?"),
            QStringLiteral("Warning"), win::MB_YESNO);
        if (answer != win::IDYES)
            return unload();
    }
    loaded_ = true;
    return 0;
}

// Before loading every wrapper fails with VYLAN_NOT_IMPLEMENTED: a caller
// must never take an unloaded library for a successful one.
template <typename Function, typename... Args>
VYLAN_RESULT VylanBinding::call(Entry entry, Args... args) const
{
    if (!loaded_ || !entries_[size_t(entry)])
        return VYLAN_NOT_IMPLEMENTED;
    return reinterpret_cast<Function>(entries_[size_t(entry)])(args...);
}

VYLAN_RESULT VylanBinding::BindCanOpen(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize,
                                       int32_t txTimeout, int32_t rxTimeout, VYLAN_HANDLE* handle) const
{
    return call<PFN_canOpen>(CanOpen, net, mode, txQueueSize, rxQueueSize, txTimeout, rxTimeout, handle);
}

VYLAN_RESULT VylanBinding::BindCanClose(VYLAN_HANDLE handle) const
{
    return call<PFN_canClose>(CanClose, handle);
}

VYLAN_RESULT VylanBinding::BindCanSetBaudrate(VYLAN_HANDLE handle, uint32_t baud) const
{
    return call<PFN_canSetBaudrate>(CanSetBaudrate, handle, baud);
}

VYLAN_RESULT VylanBinding::BindCanIdAdd(VYLAN_HANDLE handle, int32_t id) const
{
    return call<PFN_canIdAdd>(CanIdAdd, handle, id);
}

VYLAN_RESULT VylanBinding::BindCanTakeT(VYLAN_HANDLE handle, CMSG_T* records, int32_t* count) const
{
    return call<PFN_canTakeT>(CanTakeT, handle, records, count);
}

VYLAN_RESULT VylanBinding::BindCanStatus(VYLAN_HANDLE handle, CAN_IF_STATUS* status) const
{
    return call<PFN_canStatus>(CanStatus, handle, status);
}

VYLAN_RESULT VylanBinding::BindCanIoctl(VYLAN_HANDLE handle, uint32_t code, void* argument) const
{
    return call<PFN_canIoctl>(CanIoctl, handle, code, argument);
}

VYLAN_RESULT VylanBinding::BindCanFormatFrame(const CMSG* frame, FrameLayout* layout, uint32_t ecc) const
{
    return call<PFN_canFormatFrame>(CanFormatFrame, frame, layout, ecc);
}

QString VylanBinding::VylanErrorName(VYLAN_RESULT code, uint32_t mode) const
{
    if (loaded_ && entries_[CanFormatError]) {
        char buffer[256] = {};
        const auto format = reinterpret_cast<PFN_canFormatError>(entries_[CanFormatError]);
        if (format(code, mode, buffer, 255) == VYLAN_SUCCESS) {
            buffer[255] = '\0';
            if (buffer[0])
                return QString::fromLatin1(buffer);
        }
    } else if (loaded_ && mode == 1) {
        if (const char* name = vylan::errorName(code))
            return QLatin1String(name);
    }
    return QStringLiteral("VYLAN_ERROR (0x") + hex8(code) + QLatin1Char(')');
}

void VylanBinding::FormatVylanError(const QString& what, VYLAN_RESULT code) const
{
    ShowErrorBox(what + QStringLiteral(" error (ret = 0x") + hex8(code) + QStringLiteral(")\r") +
                 VylanErrorName(code, 1));
}

void VylanBinding::ShowErrorBox(const QString& text) const
{
    dialogs_.messageBox(text, QStringLiteral("Faultor"), win::MB_OK | win::MB_ICONERROR);
}

QString VylanBinding::BindingVersionText()
{
    return QStringLiteral("vylan binding 1.15, libvylan.so bound by name at run time");
}

}  // namespace faultor
