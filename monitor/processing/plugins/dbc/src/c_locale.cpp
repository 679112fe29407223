/*
 * Puts the thread under one lazily created, shared C locale and later restores the previous one;
 * if newlocale fails, nothing changes.
 */
#include "c_locale.h"

namespace dbc_detail {
namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

ScopedCLocale::ScopedCLocale()
{
    if (cLocale())
        previous_ = uselocale(cLocale());
}

ScopedCLocale::~ScopedCLocale()
{
    if (previous_)
        uselocale(previous_);
}

}  // namespace dbc_detail
