#pragma once

#include <locale.h>

namespace dbc_detail {

// DBC files and the table always use "." in numbers, whatever locale the
// program (a Qt program takes the user's) runs in. Switches only the calling
// thread, for the lifetime of the object.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_ = nullptr;
};

}  // namespace dbc_detail
