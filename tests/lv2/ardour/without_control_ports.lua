-- Makes a saved session look like one of the earlier LV2 bundle, whose only
-- input control ports were freeWheeling (port 7) and enabled (port 8): the
-- Orvalis LV2's other port values, controls and automation lanes go from the
-- session file, the two that stay get their earlier port numbers, and its
-- state (in the plug-in's state folder) becomes what that bundle stored, a
-- state string of the parameter block with the values the ports held and the
-- program, which is then all that holds its settings.
-- Usage: without_control_ports.lua <session.ardour> <plug-in URI>
local path, uri = arg[1], arg[2]
local f = assert (io.open (path, "rb"))
local xml = f:read ("a")
f:close ()

local earlierPort = { freeWheeling = 7, enabled = 8 }
local escapedUri = uri:gsub ("%p", "%%%0")

-- The processor's block: the framework's binary header (magic number, text
-- length) before the XML text and its terminating zero, with each value
-- plain (percentages and hundredths are hundredths of the ports').
local plainScale = { drive = 100, h2 = 100, h3 = 100, h4 = 100, h5 = 100, mix = 100, warmth = 100 }
local function parameterBlock (values, program)
    local params = {}
    local symbols = {}
    for symbol in pairs (values) do symbols[#symbols + 1] = symbol end
    table.sort (symbols)
    for _, symbol in ipairs (symbols) do
        params[#params + 1] = string.format ("<PARAM id=\"%s\" value=\"%.9g\"/>", symbol,
                                             values[symbol] / (plainScale[symbol] or 1))
    end
    local text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<OrvalisState selectedPreset=\"" .. program .. "\">"
                 .. table.concat (params) .. "</OrvalisState>\n"
    return string.pack ("<I4I4", 0x21324356, #text) .. text .. "\0"
end

-- The framework's base64: the byte count, a dot, then six bits a character,
-- least significant first.
local function base64 (bytes)
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local out = {}
    for i = 0, ((#bytes * 8) + 5) // 6 - 1 do
        local value = 0
        for bit = 0, 5 do
            local at = i * 6 + bit
            local byte = at // 8 + 1
            if byte <= #bytes and (bytes:byte (byte) >> (at % 8)) & 1 == 1 then value = value | (1 << bit) end
        end
        out[#out + 1] = alphabet:sub (value + 1, value + 1)
    end
    return #bytes .. "." .. table.concat (out)
end

local processorId, stateDir, values = nil, nil, {}
local removed = 0
local processor = "(<Processor [^>]-unique%-id=\"" .. uri:gsub ("%p", "%%%0") .. "\".-</Processor>)"
local changed = xml:gsub (processor, function (node)
    processorId = node:match ("<Processor id=\"(%d+)\"")
    stateDir = node:match ("<lv2 [^>]-state%-dir=\"([^\"]+)\"")
    -- The port each control has now, by its symbol.
    local renumbered = {}
    for port, symbol in node:gmatch ("<Controllable [^>]-parameter=\"(%d+)\" symbol=\"([^\"]+)\"") do
        renumbered[tonumber (port)] = earlierPort[symbol] or false
    end
    node = node:gsub ("[ \t]*<Port symbol=\"([^\"]+)\" value=\"[^\"]*\"/>\n", function (symbol)
        if earlierPort[symbol] then return nil end
        values[symbol] = tonumber (node:match ("<Port symbol=\"" .. symbol .. "\" value=\"([^\"]*)\""))
        removed = removed + 1
        return ""
    end)
    node = node:gsub ("([ \t]*<Controllable [^>]-parameter=\")(%d+)(\" symbol=\"[^\"]+\"/>\n)", function (head, port, tail)
        local earlier = renumbered[tonumber (port)]
        return earlier and head .. earlier .. tail or ""
    end)
    return (node:gsub ("([ \t]*<AutomationList automation%-id=\"parameter%-)(%d+)(\"[^>]*/>\n)", function (head, port, tail)
        local earlier = renumbered[tonumber (port)]
        return earlier and head .. earlier .. tail or ""
    end))
end)
assert (removed == 13, "removed " .. removed .. " port values, expected the 13 control ports'")
f = assert (io.open (path, "wb"))
f:write (changed)
f:close ()

local statePath = path:match ("^(.*)/[^/]+$") .. "/plugins/" .. processorId .. "/" .. stateDir .. "/state.ttl"
f = assert (io.open (statePath, "rb"))
local ttl = f:read ("a")
f:close ()
local program = assert (tonumber (ttl:match ("<" .. escapedUri .. ":Program> \"(%d+)\"")), "no program in the state")
local earlierState = "state:state [\n\t\t<" .. uri .. ":StateString> \"" .. base64 (parameterBlock (values, program))
                     .. "\"\n\t]"
local replaced
ttl, replaced = ttl:gsub ("state:state %b[]", function () return earlierState end)
assert (replaced == 1, "the state has no state:state")
f = assert (io.open (statePath, "wb"))
f:write (ttl)
f:close ()
