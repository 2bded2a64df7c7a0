#pragma once

// What the plug-in and its window tell each other through the atom ports, as
// atoms of the plug-in's own types (their URIs are the plug-in's followed by
// the suffixes below). Both sides run in the same host on the same machine,
// so the bodies are plain structures.
#include "../engine/AnalysisFrame.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

namespace orvalis::lv2
{

// Each block on notify: the peak levels since the previous status (so a clip
// between two notifications is never lost), the chosen program and the
// sample rate...
inline constexpr const char* statusSuffix = ":Status";
struct StatusBody
{
    float inputLeft = 0.0f, inputRight = 0.0f, outputLeft = 0.0f, outputRight = 0.0f;
    std::int32_t program = 0;
    std::int32_t reserved = 0;
    double sampleRate = 0.0;
};

// ... then the block's analysis frames, as many as the host's buffer holds.
inline constexpr const char* analysisSuffix = ":AnalysisFrames";
static_assert (sizeof (AnalysisFrame) == 6 * sizeof (float));

// On choice: the program the window's values now come from, as an int32.
inline constexpr const char* chosenProgramSuffix = ":ChosenProgram";

// On choice, with no body, a few times a second while a window is open: the
// analysis frames cost the audio thread a good part of a block, so they are
// made and sent only while a window listens, until a second after it last
// said so.
inline constexpr const char* listeningSuffix = ":Listening";
inline constexpr double listeningSeconds = 1.0;
inline constexpr int listeningIntervalMilliseconds = 250;

// The room hosts are asked to give notify's buffer: the status and every
// analysis frame of a block of up to 2048 frames (about 49 kB); of a longer
// block the frames beyond the room are dropped.
inline constexpr std::uint32_t notifyMinimumSize = 1 << 16;

// Atoms and events start on 8-byte boundaries.
constexpr std::uint32_t paddedSize (std::uint32_t size) noexcept { return (size + 7u) & ~7u; }

// Calls f with each whole event of a host's input sequence, in order.
template <typename Function> void forEachEvent (const LV2_Atom_Sequence& sequence, Function&& f)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (&sequence.body);
    const std::uint32_t end = sequence.atom.size;
    for (std::uint32_t offset = sizeof (LV2_Atom_Sequence_Body); offset + sizeof (LV2_Atom_Event) <= end;)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (bytes + offset);
        if (offset + sizeof (LV2_Atom_Event) + event->body.size > end)
            return;
        f (*event);
        offset += paddedSize ((std::uint32_t)sizeof (LV2_Atom_Event) + event->body.size);
    }
}

// Events appended to a host's output sequence without ever writing past the
// capacity the host gave it: an event that does not fit whole is left out,
// and the sequence stays valid after every append.
class SequenceWriter
{
public:
    // The host sets the atom's size to the room of the whole buffer.
    SequenceWriter (LV2_Atom_Sequence* sequenceIn, LV2_URID sequenceType) noexcept
        : sequence (sequenceIn), capacity (sequenceIn->atom.size)
    {
        if (capacity < sizeof (LV2_Atom_Sequence))
        {
            sequence = nullptr;
            return;
        }
        sequence->atom.type = sequenceType;
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    // How many body bytes one more event could carry.
    std::uint32_t room() const noexcept
    {
        if (sequence == nullptr)
            return 0;
        const auto used = sizeof (LV2_Atom) + sequence->atom.size;
        const auto free = capacity - used;
        return free < sizeof (LV2_Atom_Event) ? 0 : (std::uint32_t) (free - sizeof (LV2_Atom_Event)) & ~7u;
    }

    bool append (std::int64_t frame, LV2_URID type, const void* body, std::uint32_t size) noexcept
    {
        if (sequence == nullptr || size > room())
            return false;
        auto* event = reinterpret_cast<LV2_Atom_Event*> (reinterpret_cast<std::uint8_t*> (&sequence->body)
                                                         + sequence->atom.size);
        event->time.frames = frame;
        event->body.type = type;
        event->body.size = size;
        std::memcpy (event + 1, body, size);
        sequence->atom.size += paddedSize ((std::uint32_t)sizeof (LV2_Atom_Event) + size);
        return true;
    }

private:
    LV2_Atom_Sequence* sequence;
    const std::uint32_t capacity;
};

} // namespace orvalis::lv2
