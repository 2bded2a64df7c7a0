/*
 * Looks up parameter IDs at compile time from the members of EngineParameters, so no ID string is
 * written twice. A member pointer goes through parameterIndex to a row of parameterTable, and the
 * row's id becomes the constant. The pointers refer to the table's own strings.
 */
#pragma once

#include "../engine/ParameterTable.h"

#include <array>
#include <cstddef>

namespace orvalis::ParameterIDs
{

// The parameters' string IDs, named after what they drive, as the parameter
// table gives them.
constexpr const char* idOf (float EngineParameters::*amount) noexcept
{
    return parameterTable[parameterIndex (amount)].id;
}

// Bool members need their own overload, since a pointer to a bool member does not convert to one
// to a float member.
constexpr const char* idOf (bool EngineParameters::*flag) noexcept { return parameterTable[parameterIndex (flag)].id; }

inline constexpr const char* drive = idOf (&EngineParameters::drive);
inline constexpr const char* h2 = idOf (&EngineParameters::h2);
inline constexpr const char* h3 = idOf (&EngineParameters::h3);
inline constexpr const char* h4 = idOf (&EngineParameters::h4);
inline constexpr const char* h5 = idOf (&EngineParameters::h5);
inline constexpr const char* mix = idOf (&EngineParameters::mix);
inline constexpr const char* outputGain = idOf (&EngineParameters::outputGainDb);
inline constexpr const char* warmth = idOf (&EngineParameters::warmth);
inline constexpr const char* tubeEq = idOf (&EngineParameters::tubeEq);
inline constexpr const char* autoGain = idOf (&EngineParameters::autoGain);
inline constexpr const char* oversample4x = idOf (&EngineParameters::oversample4x);
// Gives the ID in the row of the bypassed member, despite the constant's name.
inline constexpr const char* power = idOf (&EngineParameters::bypassed);
inline constexpr const char* antiImd = idOf (&EngineParameters::antiImd);

// Every ID, in index order.
inline constexpr auto all = []
{
    // Entry i is the ID of table row i, the same order as ParameterValues, so one index serves
    // both.
    std::array<const char*, numParameters> ids {};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = parameterTable[i].id;
    return ids;
}();

} // namespace orvalis::ParameterIDs
