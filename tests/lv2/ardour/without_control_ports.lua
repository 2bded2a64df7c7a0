-- Makes a saved session look like one of the earlier LV2 bundle, whose only
-- input control ports were freeWheeling (port 7) and enabled (port 8): the
-- Orvalis LV2's other port values, controls and automation lanes go from the
-- session file, the two that stay get their earlier port numbers, and the
-- state string (kept in the plug-in's state folder) is all that holds its
-- settings.
-- Usage: without_control_ports.lua <session.ardour> <plug-in URI>
local path, uri = arg[1], arg[2]
local f = assert (io.open (path, "rb"))
local xml = f:read ("a")
f:close ()

local earlierPort = { freeWheeling = 7, enabled = 8 }
local removed = 0
local processor = "(<Processor [^>]-unique%-id=\"" .. uri:gsub ("%p", "%%%0") .. "\".-</Processor>)"
local changed = xml:gsub (processor, function (node)
    -- The port each control has now, by its symbol.
    local renumbered = {}
    for port, symbol in node:gmatch ("<Controllable [^>]-parameter=\"(%d+)\" symbol=\"([^\"]+)\"") do
        renumbered[tonumber (port)] = earlierPort[symbol] or false
    end
    node = node:gsub ("[ \t]*<Port symbol=\"([^\"]+)\" value=\"[^\"]*\"/>\n", function (symbol)
        if earlierPort[symbol] then return nil end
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
