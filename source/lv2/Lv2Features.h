#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace orvalis::lv2
{

// The data of the feature a host offers under this URI, or null when it
// offers none (or no list at all).
inline const void* featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features != nullptr)
        for (auto* const* f = features; *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;
    return nullptr;
}

} // namespace orvalis::lv2
