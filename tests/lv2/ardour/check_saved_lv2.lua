-- Reads what a saved session holds for the Orvalis LV2: its control port
-- values in the session file and the parameters in its state string. Both
-- must hold the edits, and agree with each other for every parameter.
-- Usage: check_saved_lv2.lua <settings.lua> <session folder> <session name> <plug-in URI>
dofile (arg[1])
local folder, name, uri = arg[2], arg[3], arg[4]

local function read (path)
    local f = assert (io.open (path, "rb"), "cannot read " .. path)
    local data = f:read ("a")
    f:close ()
    return data
end

local xml = read (folder .. "/" .. name .. ".ardour")
local escaped = uri:gsub ("%p", "%%%0")
local id, node = xml:match ("<Processor id=\"(%d+)\"[^>]-unique%-id=\"" .. escaped .. "\"(.-)</Processor>")
assert (id, "the session has no Orvalis LV2")
local stateDir = assert (node:match ("<lv2 [^>]-state%-dir=\"([^\"]+)\""), "the LV2 has no saved state")
local ports = {}
for symbol, value in node:gmatch ("<Port symbol=\"([^\"]+)\" value=\"([^\"]*)\"/>") do
    ports[symbol] = tonumber (value)
end

-- The state string is the framework's base64: the byte count, a dot, then six
-- bits a character, least significant first.
local ttl = read (folder .. "/plugins/" .. id .. "/" .. stateDir .. "/state.ttl")
local encoded = assert (ttl:match ("<" .. escaped .. ":StateString> \"([^\"]+)\""), "no state string")
local count, text = encoded:match ("^(%d+)%.(.*)$")
local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
local bytes = {}
for i = 1, tonumber (count) do bytes[i] = 0 end
for i = 1, #text do
    local value = assert (alphabet:find (text:sub (i, i), 1, true), "not base64") - 1
    for bit = 0, 5 do
        local at = (i - 1) * 6 + bit
        local byte = at // 8 + 1
        if byte <= #bytes and (value >> bit) & 1 == 1 then bytes[byte] = bytes[byte] | (1 << (at % 8)) end
    end
end
local block = string.char (table.unpack (bytes))
local state = {}
for symbol, value in block:gmatch ("<PARAM id=\"([^\"]+)\" value=\"([^\"]*)\"") do
    state[symbol] = tonumber (value)
end

local failures = 0
local function check (ok, message)
    if not ok then print ("FAIL: " .. message) failures = failures + 1 end
end

local scale = { outputGain = 1, tubeEq = 1, autoGain = 1, oversample4x = 1, power = 1, antiImd = 1 }
local symbols = { "drive", "h2", "h3", "h4", "h5", "mix", "outputGain", "warmth", "tubeEq", "autoGain", "oversample4x",
                  "power", "antiImd" }
for _, symbol in ipairs (symbols) do
    check (ports[symbol] ~= nil, "no saved value of the port " .. symbol)
    check (state[symbol] ~= nil, "the state has no " .. symbol)
    if ports[symbol] and state[symbol] then
        local inPortUnits = state[symbol] * (scale[symbol] or 100)
        check (math.abs (ports[symbol] - inPortUnits) <= 1e-4,
               string.format ("%s: port %.6g, state %.6g", symbol, ports[symbol], inPortUnits))
    end
end
for _, edit in ipairs (edits) do
    check (ports[edit[1]] == edit[2], string.format ("%s saved as %s, edited to %s", edit[1], ports[edit[1]], edit[2]))
end
print (string.format ("saved session: %d port values and %d state parameters checked", #symbols, #symbols))
os.exit (failures == 0 and 0 or 1)
