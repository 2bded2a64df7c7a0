-- Compares the float WAV exports of ardour_lv2_session.sh, sample for sample.
-- Usage: compare_takes.lua <LV2 after the preset> <VST3 after the preset>
--        <LV2 edited> <VST3 edited> <reopened> <reopened old session>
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

local takes = {}
for i, name in ipairs ({ "lv2-preset", "vst3-preset", "lv2", "vst3", "reopened", "old-session" }) do
    takes[name] = samples (assert (arg[i], "no take " .. name))
end

-- The largest difference of two takes, and the peak of the first.
local function difference (a, b)
    local x, y = takes[a], takes[b]
    assert (#x == #y, a .. " and " .. b .. ": lengths differ, " .. #x .. " and " .. #y)
    local worst, at, peak = 0, 0, 0
    for i = 1, #x do
        local d = math.abs (x[i] - y[i])
        if d > worst then worst, at = d, i end
        peak = math.max (peak, math.abs (x[i]))
    end
    return worst, ((at - 1) // 2) / 48000, peak
end

local ok = true
local function expect (what, a, b, check, bound)
    local worst, at, peak = difference (a, b)
    local passed = peak > 0.05 and check (worst, bound)
    print (string.format ("%s %s: peak %.4f, largest difference %.3g at %.4f s", passed and "ok  " or "FAIL", what, peak,
                          worst, at))
    ok = ok and passed
end
local function within (worst, bound) return worst <= bound end
local function beyond (worst, bound) return worst > bound end

expect ("LV2 against VST3 after the preset", "lv2-preset", "vst3-preset", within, 1e-6)
expect ("LV2 against VST3 after the edits", "lv2", "vst3", within, 1e-6)
expect ("the edits are heard", "lv2", "lv2-preset", beyond, 1e-3)
expect ("reopened session against the edited one", "reopened", "lv2", within, 1e-6)
expect ("reopened session of the earlier bundle against the edited one", "old-session", "lv2", within, 1e-6)
os.exit (ok and 0 or 1)
