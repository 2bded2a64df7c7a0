#!/usr/bin/env bash
# A session saved in Ardour reopens, in a fresh Ardour process, with the
# plug-in exactly as it was saved and sounding the same: after a factory
# program followed by hand edits, after hand edits alone, and with a program
# chosen after the edits. Ardour hosts VST3 with its own code, driven here
# headless through its Lua session interpreter on the dummy backend.
set -u
# The argument is the module binary inside the bundle: Orvalis.vst3/Contents/<arch>/Orvalis.so
bundle=$(cd "$(dirname "$1")/../.." && pwd)
uid=ABCDEF019182FAEB4B7374724F727678

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.vst3" "$home/.config/ardour7/export" "$home/.cache"
cp -r "$bundle" "$home/.vst3/"
# Ardour takes a cached scan only when it is newer than the module.
find "$home/.vst3" -exec touch -d "-1 minute" {} +

# A display that is never there keeps the run headless whatever the
# environment names (the module itself connects to none without a window).
ardour_env=(env DISPLAY=:65535 HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache")
if ! "${ardour_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 5 60 /usr/lib/ardour7/ardour-vst3-scanner "$home/.vst3/Orvalis.vst3" >"$work/scan" 2>&1 \
    || ! ls "$home/.cache/ardour7/vst/"*.v3i >/dev/null 2>&1; then
    cat "$work/scan"
    echo "FAIL: Ardour's scanner does not cache the plug-in"
    exit 1
fi

# An export preset of Ardour's own 32-bit float WAV format (its "BWAV 32float
# Export", shipped under /usr/share/ardour7/export), so exports compare exactly.
preset_id=6a1f3c2e-0d5b-4e8f-9a71-2c4b8d9e0f13
cat > "$home/.config/ardour7/export/orvalis-float.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset_id" name="Float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
  </ExportFilename>
</ExportPreset>
EOF

# Shared Lua: engine start, plug-in lookup, export, comparison.
cat > "$work/common.lua" <<EOF
uid = "$uid"
presetId = "$preset_id"
withPlugin = os.getenv ("ORVALIS_WITH_PLUGIN") ~= "0"

function startEngine ()
  local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
  backend:set_device_name ("Sine Wave")
  backend:set_sample_rate (48000)
  backend:set_buffer_size (1024)
  assert (AudioEngine:start (false) == 0, "the dummy backend does not start")
end

function pluginOf (session)
  return session:route_by_name ("T"):nth_plugin (0)
end

-- Ports in normalised values, as Ardour hands them to the plug-in.
indices = { drive = 0, outputGain = 6, warmth = 7, tubeEq = 8 }

function setPort (proc, name, value)
  assert (ARDOUR.LuaAPI.set_processor_param (proc, indices[name], value))
end

function readPorts (proc)
  local v = {}
  for name, index in pairs (indices) do v[name] = ARDOUR.LuaAPI.get_processor_param (proc, index, true) end
  return v
end

function printPorts (label, v)
  print (string.format ("%s: drive %.3f, outputGain %.3f, warmth %.3f, tubeEq %.3f", label, v.drive, v.outputGain, v.warmth, v.tubeEq))
end

function settle ()
  ARDOUR.LuaAPI.usleep (400000)
end

function export (session, folder)
  os.execute ("mkdir -p '" .. folder .. "'")
  local e = session:simple_export ()
  assert (e:set_preset (presetId), "export preset not found")
  e:set_folder (folder)
  assert (e:check_outputs (), "nothing to export")
  assert (e:run_export (), "export failed")
end

function readWav (path)
  local f = assert (io.open (path, "rb"))
  local d = f:read ("a")
  f:close ()
  local at = assert (d:find ("data", 13, true), "no data chunk in " .. path)
  local size = string.unpack ("<I4", d, at + 4)
  local samples = {}
  for pos = at + 8, at + 8 + size - 4, 4 do samples[#samples + 1] = string.unpack ("<f", d, pos) end
  return samples
end

function onlyFile (folder)
  local p = io.popen ("ls '" .. folder .. "'/*.wav")
  local name = p:read ("l")
  p:close ()
  return assert (name, "no export in " .. folder)
end
EOF

# Process 1: a session with a recorded take and the plug-in, set up as the
# scenario says, exported and saved.
cat > "$work/create.lua" <<'EOF'
dofile (arg[1] .. "/common.lua")
local dir, scenario = arg[2], arg[3]
startEngine ()
local s = assert (create_session (dir, "reload", 48000))
local t = s:new_audio_track (1, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
t:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
s:maybe_enable_record (false)
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (2500000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)
t:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)

if withPlugin then
  local proc = ARDOUR.LuaAPI.new_plugin (s, uid, ARDOUR.PluginType.VST3, "")
  if proc:isnil () then
    for info in ARDOUR.LuaAPI.list_plugins ():iter () do
      if info.unique_id == uid then error ("the plug-in is listed but does not instantiate") end
    end
    error ("the plug-in is not listed")
  end
  assert (t:add_processor_by_index (proc, 0, nil, true) == 0)
  local plugin = proc:to_insert ():plugin (0)
  local kt88 = assert (plugin:preset_by_uri ("VST3-P:" .. uid .. ":0002"), "no factory program 2")
  local function edit ()
    setPort (proc, "drive", 0.7)
    setPort (proc, "outputGain", 0.25) -- -6 dB
    setPort (proc, "tubeEq", 0)
    setPort (proc, "warmth", 0.8)
  end
  if scenario == "program-then-edits" then
    plugin:load_preset (kt88); settle (); edit ()
  elseif scenario == "edits-only" then
    edit ()
  elseif scenario == "edits-then-program" then
    edit (); settle (); plugin:load_preset (kt88)
  end
  settle ()
  printPorts ("saved", readPorts (proc))
end
export (s, dir .. "/before")
s:save_state ("", false, false, false, false, false)
close_session ()
EOF

# Process 2: the saved session opened anew, read, exported and compared.
cat > "$work/reload.lua" <<'EOF'
dofile (arg[1] .. "/common.lua")
local dir, scenario = arg[2], arg[3]
startEngine ()
local s = assert (load_session (dir, "reload"), "the session does not load")
settle ()
local failures = 0
local function check (ok, message)
  if not ok then print ("FAIL: " .. message); failures = failures + 1 end
end

if withPlugin then
  local proc = pluginOf (s)
  check (not proc:isnil (), "the plug-in is missing after the reload")
  local v = readPorts (proc)
  printPorts ("reloaded", v)
  local expected = { drive = 0.7, outputGain = 0.25, warmth = 0.8, tubeEq = 0 }
  if scenario == "edits-then-program" then expected = { drive = 0.42, outputGain = 0.5, warmth = 0.25, tubeEq = 1 } end
  for name, value in pairs (expected) do
    check (math.abs (v[name] - value) < 0.002, string.format ("%s is %.4f after the reload, saved as %.4f", name, v[name], value))
  end
end

export (s, dir .. "/after")
local before, after = readWav (onlyFile (dir .. "/before")), readWav (onlyFile (dir .. "/after"))
check (#before == #after and #before > 96000, string.format ("exports of %d and %d samples", #before, #after))
-- Every export ramps in over its first ~80 ms; the rest must match.
local largest, peak = 0, 0
for i = 9601, math.min (#before, #after) do
  largest = math.max (largest, math.abs (before[i] - after[i]))
  peak = math.max (peak, math.abs (before[i]))
end
print (string.format ("audio: peak %.4f, largest difference after the reload %.3g", peak, largest))
check (peak > 0.01, "the export is silent")
check (largest <= 1e-4 * math.max (peak, 1e-3), "the reloaded session sounds different")
close_session ()
if failures > 0 then os.exit (1) end
EOF

# Ardour's own crashes: its runs are repeated, and whose crash it is decided.
. "$(dirname "$0")/../helpers/ardour-crashes.sh"

# One Ardour process, from the same starting point each time it runs.
lua_attempt () # script scenario-dir scenario
{
    if [ "$1" = create.lua ]; then rm -rf "$2"; else rm -rf "$2/after"; fi
    # An Ardour that ignores the end of its time limit is killed 10 s later.
    "${ardour_env[@]}" timeout -k 10 120 ardour7-lua "$work/$1" "$work" "$2" "$3"
}

# A Lua failure is not run again; a run that ends by a signal or hangs is.
run_lua () # script scenario-dir scenario
{
    local status=0
    until_ardour_finishes "$work/log" lua_attempt "$@" || status=$?
    grep -E "^(saved|reloaded|audio|FAIL)|Error|lua:[0-9]+:" "$work/log"
    if [ $status -ne 0 ] && [ $status -lt 124 ]; then
        echo "$1 ended with status $status; the end of its log:"
        tail -n 25 "$work/log"
    fi
    return $status
}

# 0: passed; 1: the product failed; 124 and above: Ardour kept crashing.
run_scenario () # scenario
{
    local dir="$work/$1"
    run_lua create.lua "$dir" "$1" || return $?
    run_lua reload.lua "$dir" "$1"
}

control_scenario() { ORVALIS_WITH_PLUGIN=0 run_scenario control; }

failed=0
undecided=0
for scenario in program-then-edits edits-only edits-then-program; do
    echo "== $scenario"
    run_scenario "$scenario"
    status=$?
    if [ $status -ge 124 ]; then
        # The same session without the plug-in tells whose crash it is.
        if crashes_are_the_plugins control_scenario; then
            echo "FAIL: Ardour crashes with the plug-in, and finishes the same session without it every time"
            failed=1
        else
            echo "Ardour crashes on this machine even without the plug-in: $scenario not decided"
            undecided=1
        fi
    elif [ $status -ne 0 ]; then
        echo "FAIL: $scenario"
        failed=1
    fi
done
# 77 tells the test runner that the test was skipped, not passed.
[ $failed -eq 0 ] && [ $undecided -eq 1 ] && exit 77
exit $failed
