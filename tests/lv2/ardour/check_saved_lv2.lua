-- Reads what a saved session holds for the Orvalis LV2: its control port
-- values in the session file, which must hold the edits, and its state,
-- which holds the chosen program and no parameter values.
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

-- The state holds only what no port carries: the program, in its format.
local ttl = read (folder .. "/plugins/" .. id .. "/" .. stateDir .. "/state.ttl")
local function stored (key)
    return tonumber (ttl:match ("<" .. escaped .. ":" .. key .. "> \"(%-?%d+)\"%^%^xsd:int"))
end

local failures = 0
local function check (ok, message)
    if not ok then print ("FAIL: " .. message) failures = failures + 1 end
end

local symbols = { "drive", "h2", "h3", "h4", "h5", "mix", "outputGain", "warmth", "tubeEq", "autoGain", "oversample4x",
                  "power", "antiImd" }
for _, symbol in ipairs (symbols) do
    check (ports[symbol] ~= nil, "no saved value of the port " .. symbol)
end
for _, edit in ipairs (edits) do
    check (ports[edit[1]] == edit[2], string.format ("%s saved as %s, edited to %s", edit[1], ports[edit[1]], edit[2]))
end
check (stored ("StateFormat") == 2, "the state's format is " .. tostring (stored ("StateFormat")))
check (stored ("Program") == 2, "the state's program is " .. tostring (stored ("Program")) .. ", not the KT88's 2")
check (not ttl:find (":StateString>", 1, true), "the state holds a parameter block beside the ports")
print (string.format ("saved session: %d port values and the state's program checked", #symbols))
os.exit (failures == 0 and 0 or 1)
