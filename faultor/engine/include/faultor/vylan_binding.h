#pragma once

#include "vylan/vylan.h"

#include <QString>

#include <array>
#include <string>

namespace faultor {

class UserDialogs;

// The VYLAN library bound by name at run time and never linked: its 21
// entry points resolved once, wrappers that answer VYLAN_NOT_IMPLEMENTED
// for a missing entry, and the names of result codes for error boxes.
// Written once on the GUI thread before other threads exist, read-only
// afterwards.
class VylanBinding {
public:
    static constexpr unsigned kNoErrorBoxes = 0x1;  // no box for a missing library or essential entry
    static constexpr unsigned kAcceptMissingOptional = 0x2;
    static constexpr const char* kLibraryName = "libvylan.so";

    explicit VylanBinding(UserDialogs& dialogs) : dialogs_(dialogs) { }
    VylanBinding(const VylanBinding&) = delete;
    VylanBinding& operator=(const VylanBinding&) = delete;

    // 0 on success (also when already loaded), 1 on failure.
    int LoadVylanLibrary(unsigned flags, const std::string& library = kLibraryName);
    bool loaded() const { return loaded_; }

    VYLAN_RESULT BindCanOpen(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize, int32_t txTimeout,
                             int32_t rxTimeout, VYLAN_HANDLE* handle) const;
    VYLAN_RESULT BindCanClose(VYLAN_HANDLE handle) const;
    VYLAN_RESULT BindCanSetBaudrate(VYLAN_HANDLE handle, uint32_t baud) const;
    VYLAN_RESULT BindCanIdAdd(VYLAN_HANDLE handle, int32_t id) const;
    VYLAN_RESULT BindCanTakeT(VYLAN_HANDLE handle, CMSG_T* records, int32_t* count) const;
    VYLAN_RESULT BindCanStatus(VYLAN_HANDLE handle, CAN_IF_STATUS* status) const;
    VYLAN_RESULT BindCanIoctl(VYLAN_HANDLE handle, uint32_t code, void* argument) const;
    VYLAN_RESULT BindCanFormatFrame(const CMSG* frame, FrameLayout* layout, uint32_t ecc) const;

    QString VylanErrorName(VYLAN_RESULT code, uint32_t mode) const;
    // "<what> error (ret = 0x<code>)" CR and the code's name, in an error box.
    void FormatVylanError(const QString& what, VYLAN_RESULT code) const;
    void ShowErrorBox(const QString& text) const;
    static QString BindingVersionText();

    enum Entry {
        CanOpen,
        CanClose,
        CanGetBaudrate,
        CanSetBaudrate,
        CanIdAdd,
        CanIdDelete,
        CanIdRegionAdd,
        CanIdRegionDelete,
        CanTake,
        CanTakeT,
        CanRead,
        CanReadT,
        CanWrite,
        CanWriteT,
        CanSend,
        CanSendT,
        CanStatus,
        CanIoctl,
        CanFormatError,
        CanFormatEvent,
        CanFormatFrame,
        EntryCount
    };

private:
    template <typename Function, typename... Args>
    VYLAN_RESULT call(Entry entry, Args... args) const;

    UserDialogs& dialogs_;
    bool loaded_ = false;
    void* module_ = nullptr;
    std::array<void*, EntryCount> entries_{};
};

}  // namespace faultor
