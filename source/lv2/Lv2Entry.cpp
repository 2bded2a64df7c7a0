/*
 * Gives an LV2 host its table of C callbacks and forwards each call to the PluginInstance behind
 * the handle. State saving goes through a second table, which the host asks for by URI.
 */
#include "Lv2PluginInstance.h"

#include <cstring>

namespace
{
using orvalis::lv2::PluginInstance;

PluginInstance& instanceOf (LV2_Handle handle) { return *static_cast<PluginInstance*> (handle); }

const void* extensionData (const char* uri)
{
    // Static, because the host uses the returned pointer after this call has ended.
    static const LV2_State_Interface state {
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, std::uint32_t,
            const LV2_Feature* const*) { return instanceOf (handle).store (store, stateHandle); },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, std::uint32_t,
            const LV2_Feature* const*) { return instanceOf (handle).retrieve (retrieve, stateHandle); },
    };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    // release() hands the instance to the host, which owns it until the cleanup callback deletes
    // it. A sample rate that create refuses gives a null handle, LV2's sign that instantiation
    // failed.
    static const LV2_Descriptor descriptor {
        ORVALIS_LV2_URI,
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle
        { return PluginInstance::create (sampleRate, features).release(); },
        [] (LV2_Handle handle, std::uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
        [] (LV2_Handle handle) { instanceOf (handle).activate(); },
        [] (LV2_Handle handle, std::uint32_t numSamples) { instanceOf (handle).run (numSamples); },
        [] (LV2_Handle handle) { instanceOf (handle).deactivate(); },
        [] (LV2_Handle handle) { delete static_cast<PluginInstance*> (handle); },
        extensionData,
    };
    // Hosts count the index up from 0 until they get null, so null at 1 ends the list.
    return index == 0 ? &descriptor : nullptr;
}
