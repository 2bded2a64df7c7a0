#!/usr/bin/env bash
# Ardour's own LV2 host (not the framework's), headless on its dummy backend,
# with a private home, LV2 path and VST3 folder:
#   0. Ardour's plug-in list files the LV2 under its class, "Distortion Plugin";
#   1. a session with two tracks, each a tone generator into Orvalis, once as
#      the LV2 (found by its URI) and once as the VST3. Both load the KT88
#      preset and are exported; then a few controls are edited as a user
#      would (the LV2's control ports by symbol, the VST3's parameters), both
#      are exported again and the session saved;
#   2. the saved session holds the edits in its port values, and the
#      plug-in's state the program alone;
#   3. a fresh Ardour process reopens the saved session (the LV2 track alone
#      audible) and exports it again;
#   4. so does a copy of it made to look like a session of the earlier LV2
#      bundle, which had no control ports: the plug-in's port values are
#      removed from the session, and its state becomes the state string of
#      the parameter block that bundle stored.
# Every export must have passed through the plug-in (not silent); the LV2's
# exports equal the VST3's, and the reopened sessions' equal the edited one.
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
# An X display of Ardour's own, as every test that needs one has: it picks a
# free number by itself and never resets.
display=(bash "$here/../helpers/run-on-own-display.sh")
# Every step has a time limit; an Ardour that ignores its end is killed 10 s
# later.
limit=(timeout -k 10)

# Ardour's own crashes: its runs are repeated, and whose crash it is decided.
. "$here/../helpers/ardour-crashes.sh"
with_retries() {
    local status=0
    until_ardour_finishes "$work/run.log" "$@" || status=$?
    cat "$work/run.log"
    return "$status"
}

# A headless session finds only a VST3 that the scanner has cached.
"${limit[@]}" 60 /usr/lib/ardour7/ardour-vst3-scanner "$home/.vst3/Orvalis.vst3" >/dev/null

# Ardour's Lua reaches a plug-in's controls by number, and an LV2 control's
# number is its port index: the symbols' ports, as lilv reads the bundle.
port_of_symbol="$("${limit[@]}" 60 lv2info "$uri" | awk '/^\tPort [0-9]+:/ { port = $2 + 0 } /^\t\tSymbol:/ { printf "%s = %d, ", $2, port }')"
[ -n "$port_of_symbol" ] || { echo "lv2info lists no ports of $uri"; exit 1; }

# The edits made after the preset, in LV2 port units; the VST3 takes the same
# as normalised values (the switches' 0/1 and the percentages' hundredths
# are theirs, the trim travels -12..12 dB).
cat >"$work/settings.lua" <<LUA
port_of_symbol = { $port_of_symbol }
edits = { { "drive", 55 }, { "h5", 12 }, { "outputGain", -2.5 }, { "tubeEq", 0 }, { "antiImd", 0 } }
vst3_index = { drive = 0, h5 = 4, outputGain = 6, tubeEq = 8, antiImd = 12 }
function vst3_value (symbol, port)
    if symbol == "outputGain" then return (port + 12) / 24 end
    if symbol == "drive" or symbol == "h5" then return port / 100 end
    return port
end

-- The plug-in's control number for a port symbol.
function control_of (plugin, symbol)
    for which = 0, plugin:parameter_count () - 1 do
        local id, ok = plugin:nth_parameter (which, false)
        if ok and id == port_of_symbol[symbol] then return which end
    end
    error ("no control for the port " .. symbol)
end

-- Each control port's value as Ardour holds it.
function print_ports (what, insert)
    local plugin = insert:plugin (0)
    local line = {}
    for _, symbol in ipairs ({ "drive", "h2", "h3", "h4", "h5", "mix", "outputGain", "warmth", "tubeEq", "autoGain",
                                "oversample4x", "power", "antiImd" }) do
        local value = ARDOUR.LuaAPI.get_plugin_insert_param (insert, control_of (plugin, symbol), false)
        line[#line + 1] = symbol .. "=" .. string.format ("%.9g", value)
    end
    print (what .. ": " .. table.concat (line, " "))
end

function export_to (folder)
    local e = Session:simple_export ()
    assert (e:set_preset ("3b7f6a52-0c1e-4d8e-9a57-6f1c2b9e4d21"), "no export preset")
    e:set_folder (folder)
    e:set_name ("take")
    e:set_range (0, 3 * 48000)
    assert (e:run_export (), "export to " .. folder .. " failed")
end
LUA

cat >"$work/session.lua" <<LUA
io.stdout:setvbuf ("no")
dofile ("$work/settings.lua")
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$work/session", "orvalis", 48000), "no session")

local function add_track (name, plugin_id, plugin_type)
    local track = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
    local tone = ARDOUR.LuaAPI.new_luaproc (Session, "Orvalis Test Tone")
    assert (not tone:isnil (), "no tone generator")
    track:add_processor_by_index (tone, 0, nil, true)
    local insert = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type, "")
    assert (not insert:isnil (), "Ardour does not find " .. plugin_id .. " as " .. name)
    track:add_processor_by_index (insert, 1, nil, true)
    return track, insert:to_insert ()
end

local lv2_track, lv2 = add_track ("LV2", "$uri", ARDOUR.PluginType.LV2)
local vst3_track, vst3 = add_track ("VST3", "ABCDEF019182FAEB4B7374724F727678", ARDOUR.PluginType.VST3)
print ("LV2 plug-in:", lv2:plugin (0):name (), lv2:plugin (0):maker ())

local lv2_preset = lv2:plugin (0):preset_by_uri ("$uri:preset3")
assert (lv2_preset and lv2_preset.valid, "no LV2 preset 3")
print ("LV2 preset:", lv2_preset.label)
assert (lv2:plugin (0):load_preset (lv2_preset), "the LV2 preset does not load")
local vst3_preset = vst3:plugin (0):preset_by_uri ("VST3-P:" .. vst3:plugin (0):get_info ().unique_id .. ":0002")
assert (vst3_preset and vst3_preset.valid, "no VST3 program 2")
print ("VST3 program:", vst3_preset.label)
assert (vst3:plugin (0):load_preset (vst3_preset), "the VST3 program does not load")
print_ports ("LV2 ports after the preset", lv2)

local function export_alone (track, folder)
    for _, t in ipairs ({ lv2_track, vst3_track }) do
        t:mute_control ():set_value (t == track and 0 or 1, PBD.GroupControlDisposition.NoGroup)
    end
    export_to (folder)
end

export_alone (vst3_track, "$work/out/vst3-preset")
export_alone (lv2_track, "$work/out/lv2-preset")

for _, edit in ipairs (edits) do
    local symbol, port = edit[1], edit[2]
    assert (ARDOUR.LuaAPI.set_plugin_insert_param (lv2, control_of (lv2:plugin (0), symbol), port),
            "the LV2 takes no " .. symbol .. " of " .. port)
    assert (ARDOUR.LuaAPI.set_plugin_insert_param (vst3, vst3_index[symbol], vst3_value (symbol, port)),
            "the VST3 takes no " .. symbol)
end
print_ports ("LV2 ports after the edits", lv2)

export_alone (vst3_track, "$work/out/vst3")
export_alone (lv2_track, "$work/out/lv2")

Session:save_state ("", false, false, false, false, false)
close_session ()
print ("session saved")
LUA

# Opens a session in a fresh process, shows the LV2's port values and exports
# what is audible.
cat >"$work/reopen.lua" <<LUA
io.stdout:setvbuf ("no")
dofile ("$work/settings.lua")
AudioEngine:set_backend ("None (Dummy)", "", "")
local folder, out = arg[1], arg[2]
assert (load_session (folder, "orvalis"), "the session in " .. folder .. " does not open")
for route in Session:get_routes ():iter () do
    local i, processor = 0, route:nth_plugin (0)
    while not processor:isnil () do
        if route:name () == "LV2" and processor:name () == "Orvalis" then
            print_ports ("LV2 ports as reopened", processor:to_insert ())
        end
        i = i + 1
        processor = route:nth_plugin (i)
    end
end
export_to (out)
close_session ()
LUA

# The category Ardour's plug-in list shows for the LV2, which comes from its
# class as the specifications' bundles name it.
cat >"$work/category.lua" <<LUA
io.stdout:setvbuf ("no")
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$work/category", "category", 48000), "no session")
local category
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
    if p.unique_id == "$uri" and p.type == ARDOUR.PluginType.LV2 then category = p.category end
end
close_session ()
print ("LV2 category in the plug-in list: " .. tostring (category))
assert (category == "Distortion Plugin", "Ardour lists the LV2 under " .. tostring (category))
LUA

cat >"$work/control.lua" <<LUA
io.stdout:setvbuf ("no")
dofile ("$work/settings.lua")
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session ("$work/control", "control", 48000), "no session")
local track = Session:new_audio_track (2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
track:add_processor_by_index (ARDOUR.LuaAPI.new_luaproc (Session, "Orvalis Test Tone"), 0, nil, true)
export_to ("$work/out/control")
close_session ()
LUA

# Runs one Ardour process, with a time limit: it returns 124 or more when
# Ardour hangs or dies of a signal every time it is tried.
ardour() {
    "${display[@]}" "${limit[@]}" 120 ardour7-lua "$@"
}

build_session() {
    rm -rf "$work/session" "$work/out/"{lv2,vst3}{,-preset}
    ardour "$work/session.lua"
}
reopen_session() {
    rm -rf "$work/out/$2"
    ardour "$work/reopen.lua" "$1" "$work/out/$2"
}

# A step that Ardour itself never finishes is decided by a session with no
# plug-in at all: if Ardour crashes in that as well, the machine's Ardour
# cannot tell, and the test is skipped (77) rather than passed or failed.
control() {
    rm -rf "$work/control" "$work/out/control"
    until_ardour_finishes "$work/run.log" ardour "$work/control.lua"
}
undecided() {
    if crashes_are_the_plugins control; then
        echo "FAIL: Ardour crashes with the plug-in, and finishes the same export without it every time"
        exit 1
    fi
    echo "Ardour crashes here even without the plug-in: not decided"
    exit 77
}
step() {
    local status=0
    with_retries "$@" || status=$?
    [ "$status" -lt 124 ] || undecided
    return "$status"
}

list_category() {
    rm -rf "$work/category"
    LV2_PATH="$LV2_PATH:/usr/lib/lv2" ardour "$work/category.lua"
}

step list_category
step build_session
"${limit[@]}" 60 ardour7-lua "$here/ardour/check_saved_lv2.lua" "$work/settings.lua" "$work/session" orvalis "$uri"
step reopen_session "$work/session" reopened

# What a session of the earlier bundle held: a state string of the same
# settings, and no values for the control ports, which it did not have.
cp -a "$work/session" "$work/old-session"
"${limit[@]}" 60 ardour7-lua "$here/ardour/without_control_ports.lua" "$work/old-session/orvalis.ardour" "$uri"
step reopen_session "$work/old-session" old-session

takes=()
for take in lv2-preset vst3-preset lv2 vst3 reopened old-session; do
    takes+=("$(ls "$work/out/$take/"*.wav)")
done
"${limit[@]}" 60 ardour7-lua "$here/ardour/compare_takes.lua" "${takes[@]}"
