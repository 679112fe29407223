/*
 * Keeps what the driver registers about itself: a configuration that create accepts once, and the
 * message texts the event log looks up.
 */
#include "internal.h"

namespace wdf {

Driver::Driver(std::string serviceName, std::string registryPath)
    : serviceName_(std::move(serviceName)), registryPath_(std::move(registryPath))
{ }

NTSTATUS Driver::create(DriverConfig config)
{
    if (created_)
        return STATUS_INVALID_DEVICE_REQUEST;
    config_ = std::move(config);
    created_ = true;
    return STATUS_SUCCESS;
}

NTSTATUS Driver::openParametersKey(RegistryKey& key) const
{
    return openRegistryKey(serviceParametersPath(serviceName_), key);
}

void Driver::setMessageTable(std::vector<std::pair<uint32_t, std::string>> messages)
{
    messages_ = std::move(messages);
}

std::string Driver::messageText(uint32_t messageId) const
{
    // The first entry with the id wins. An unknown id gives an empty text, which EventLog::write
    // replaces with a placeholder.
    for (const auto& [id, text] : messages_)
        if (id == messageId)
            return text;
    return {};
}

}  // namespace wdf
