/*
 * Turns the error numbers of the registry into fixed English sentences through a plain switch. Key
 * places these sentences after the name of the key or value concerned when it builds a failure
 * message.
 */
#include "registry/registry.h"

namespace reg {

std::string errorText(long code)
{
    switch (code) {
    case kSuccess:
        return "The operation completed successfully.";
    case kFileNotFound:
        return "The system cannot find the file specified.";
    case kAccessDenied:
        return "Access is denied.";
    case kInvalidHandle:
        return "The handle is invalid.";
    case kInvalidData:
        return "The data is invalid.";
    case kInvalidParameter:
        return "The parameter is incorrect.";
    case kBadPathname:
        return "The specified path is invalid.";
    case kRegistryCorrupt:
        return "The registry is corrupted.";
    case kRegistryIoFailed:
        return "An I/O operation initiated by the registry failed unrecoverably.";
    case kKeyDeleted:
        return "Illegal operation attempted on a registry key that has been marked for deletion.";
    default:
        // A number without a text of its own still gives a sentence: 5000 becomes "Error 5000."
        return "Error " + std::to_string(code) + ".";
    }
}

}  // namespace reg
