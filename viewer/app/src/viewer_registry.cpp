/*
 * Reads and writes DWORD values under one key of the current user, opening the key anew on each
 * call. Failures are silent: a write is dropped, and a read gives nullopt when the key or the
 * value is absent.
 */
#include "viewer_registry.h"

#include "registry/registry.h"

namespace viewer_registry {
namespace {

constexpr const char* kKey = "Software\\Orvek\\Dictora";

}  // namespace

void writeStartValues()
{
    const auto key = reg::Key::create(reg::Root::CurrentUser, kKey);
    if (key.ok()) {
        key.value.setString("", "Dictora - CANopen Object Viewer");
        key.value.setDword("Info", 0);
    }
}

std::optional<uint32_t> read(const char* name)
{
    // Opens instead of creating, so a read leaves no new key behind.
    const auto key = reg::Key::open(reg::Root::CurrentUser, kKey);
    if (!key.ok()) {
        return std::nullopt;
    }
    const auto value = key.value.queryDword(name);
    return value.ok() ? std::optional<uint32_t>(value.value) : std::nullopt;
}

void write(const char* name, uint32_t value)
{
    // Creates the key if needed, so write does not depend on an earlier writeStartValues.
    const auto key = reg::Key::create(reg::Root::CurrentUser, kKey);
    if (key.ok()) {
        key.value.setDword(name, value);
    }
}

}  // namespace viewer_registry
