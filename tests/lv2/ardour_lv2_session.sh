#!/usr/bin/env bash
# Ardour's own LV2 host (not the framework's), headless on its dummy backend,
# with a private home, LV2 path and VST3 folder:
#   1. a session with two tracks, each a tone generator into Orvalis, once as
#      the LV2 (found by its URI) and once as the VST3, both on the KT88
#      preset; each track is exported alone, and the session saved;
#   2. a fresh Ardour process reopens the saved session (the LV2 track alone
#      audible) and exports it again.
# The LV2's export equals the VST3's, and the reopened session's equals the
# first; the tone must have passed through the plug-in (it is not silent).
# Usage: ardour_lv2_session.sh <Orvalis.lv2> <Orvalis.vst3/Contents/<arch>/Orvalis.so> <LV2 URI>
set -euo pipefail
lv2_bundle="$(realpath "$1")"
vst3_bundle="$(realpath "$(dirname "$2")/../..")"
uri="$3"
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.lv2" "$home/.vst3" "$home/.config/ardour7/scripts" "$home/.config/ardour7/export" "$work/out"
cp -a "$lv2_bundle" "$home/.lv2/"
# Ardour trusts its scan cache only when it is newer than the module, so the
# copy keeps the module's own time.
cp -a "$vst3_bundle" "$home/.vst3/"
cp "$here/ardour/orvalis_test_tone.lua" "$home/.config/ardour7/scripts/"
cp "$here/ardour/orvalis-float.preset" "$home/.config/ardour7/export/"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export LV2_PATH="$home/.lv2" LD_LIBRARY_PATH=/usr/lib/ardour7
display=(xvfb-run -a -s "-screen 0 1280x800x24")

# Ardour now and then crashes at the end of an export, with or without any
# plug-in; a run that dies of a signal is tried again, a run that fails is not.
with_retries() {
    local attempt status
    for attempt in 1 2 3 4 5 6; do
        status=0
        "$@" >"$work/run.log" 2>&1 || status=$?
        if [ "$status" -lt 128 ]; then
            cat "$work/run.log"
            return "$status"
        fi
        echo "Ardour died of signal $((status - 128)) (attempt $attempt), running again; its last words:"
        grep -v '^$' "$work/run.log" | tail -n 3
    done
    cat "$work/run.log"
    return "$status"
}

# A headless session finds only a VST3 that the scanner has cached.
/usr/lib/ardour7/ardour-vst3-scanner "$home/.vst3/Orvalis.vst3" >/dev/null

cat >"$work/session.lua" <<LUA
io.stdout:setvbuf ("no")
local rate = 48000
local length = 3 * rate
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$work/session", "orvalis", rate), "no session")

local function add_track (name, plugin_id, plugin_type)
    local track = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
    local tone = ARDOUR.LuaAPI.new_luaproc (Session, "Orvalis Test Tone")
    assert (not tone:isnil (), "no tone generator")
    track:add_processor_by_index (tone, 0, nil, true)
    local insert = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type, "")
    assert (not insert:isnil (), "Ardour does not find " .. plugin_id .. " as " .. name)
    track:add_processor_by_index (insert, 1, nil, true)
    return track, insert:to_insert ():plugin (0)
end

local lv2_track, lv2 = add_track ("LV2", "$uri", ARDOUR.PluginType.LV2)
local vst3_track, vst3 = add_track ("VST3", "ABCDEF019182FAEB4B7374724F727678", ARDOUR.PluginType.VST3)
print ("LV2 plug-in:", lv2:name (), lv2:maker ())

local lv2_preset = lv2:preset_by_uri ("$uri:preset3")
assert (lv2_preset and lv2_preset.valid, "no LV2 preset 3")
print ("LV2 preset:", lv2_preset.label)
assert (lv2:load_preset (lv2_preset), "the LV2 preset does not load")
local vst3_preset = vst3:preset_by_uri ("VST3-P:" .. vst3:get_info ().unique_id .. ":0002")
assert (vst3_preset and vst3_preset.valid, "no VST3 program 2")
print ("VST3 program:", vst3_preset.label)
assert (vst3:load_preset (vst3_preset), "the VST3 program does not load")

local function export_alone (track, folder)
    for _, t in ipairs ({ lv2_track, vst3_track }) do
        t:mute_control ():set_value (t == track and 0 or 1, PBD.GroupControlDisposition.NoGroup)
    end
    local e = Session:simple_export ()
    assert (e:set_preset ("3b7f6a52-0c1e-4d8e-9a57-6f1c2b9e4d21"), "no export preset")
    e:set_folder (folder)
    e:set_name ("take")
    e:set_range (0, length)
    assert (e:run_export (), "export to " .. folder .. " failed")
end

export_alone (vst3_track, "$work/out/vst3")
export_alone (lv2_track, "$work/out/lv2")

Session:save_state ("", false, false, false, false, false)
close_session ()
print ("session saved")
LUA

cat >"$work/reopen.lua" <<LUA
io.stdout:setvbuf ("no")
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session ("$work/session", "orvalis"), "the saved session does not open")
local e = Session:simple_export ()
assert (e:set_preset ("3b7f6a52-0c1e-4d8e-9a57-6f1c2b9e4d21"), "no export preset")
e:set_folder ("$work/out/reopened")
e:set_name ("take")
e:set_range (0, 3 * 48000)
assert (e:run_export (), "export of the reopened session failed")
close_session ()
LUA

cat >"$work/compare.lua" <<'LUA'
-- Float WAV files, compared sample for sample.
local function samples (path)
    local f = assert (io.open (path, "rb"))
    local data = f:read ("a")
    f:close ()
    assert (data:sub (1, 4) == "RIFF" and data:sub (9, 12) == "WAVE", path .. " is no WAV file")
    local pos, body = 13, nil
    while pos + 8 <= #data do
        local id, size = data:sub (pos, pos + 3), string.unpack ("<I4", data, pos + 4)
        if id == "data" then body = data:sub (pos + 8, pos + 7 + size) break end
        pos = pos + 8 + size + (size % 2)
    end
    assert (body, path .. " has no data")
    local out = {}
    for i = 1, #body - 3, 4 do out[#out + 1] = string.unpack ("<f", body, i) end
    return out
end

local function compare (what, a, b, tolerance)
    local x, y = samples (a), samples (b)
    assert (#x == #y, what .. ": lengths differ, " .. #x .. " and " .. #y)
    local worst, at, peak = 0, 0, 0
    for i = 1, #x do
        local d = math.abs (x[i] - y[i])
        if d > worst then worst, at = d, i end
        peak = math.max (peak, math.abs (x[i]))
    end
    print (string.format ("%s: %d samples, peak %.4f, largest difference %.3g at %.4f s", what, #x, peak, worst,
                          ((at - 1) // 2) / 48000))
    return peak > 0.05 and worst <= tolerance
end

-- Through the framework's hosting and through lilv the two formats agree to
-- float rounding. In Ardour they do with the default settings, but after a
-- program change its two hosts differ by about 1.2e-5 (-98 dB); the bound
-- still tells a wrong preset, a wrong latency or a lost state.
local ok = compare ("LV2 against VST3", arg[1], arg[2], 1e-4)
ok = compare ("reopened session against the first", arg[3], arg[1], 1e-6) and ok
os.exit (ok and 0 or 1)
LUA

build_session() {
    rm -rf "$work/session" "$work/out/lv2" "$work/out/vst3"
    "${display[@]}" ardour7-lua "$work/session.lua"
}
with_retries build_session
reopen_session() {
    rm -rf "$work/out/reopened"
    "${display[@]}" ardour7-lua "$work/reopen.lua"
}
with_retries reopen_session
takes=()
for take in lv2 vst3 reopened; do
    takes+=("$(ls "$work/out/$take/"*.wav)")
done
ardour7-lua "$work/compare.lua" "${takes[@]}"
