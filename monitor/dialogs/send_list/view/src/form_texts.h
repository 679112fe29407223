#pragma once

#include <QString>

#include <string>

// The send list's descriptions are bytes (as the file holds them); the
// window shows them one character per byte.
namespace sendlist {

inline QString toQt(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

inline std::string toBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

constexpr const char* kSendListCaption = "Lumora Send List";

}  // namespace sendlist
