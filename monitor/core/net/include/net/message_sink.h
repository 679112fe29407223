#pragma once

#include <string>

// Where the net session's messages go: a message box, the remote error
// text while a remote command runs, or a recorder in tests. Flags and
// answers are the Win32 message-box values.
namespace net {

inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kAbortRetryIgnore = 0x2;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;

inline constexpr int kIdOk = 1;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

inline constexpr const char* kCaption = "Lumora";

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows a message and returns the button chosen.
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // Keeps a short reason for the reply of the running remote command.
    virtual void SetRemoteError(const std::string& text) = 0;
};

}  // namespace net
