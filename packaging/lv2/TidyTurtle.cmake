# Runs after the framework's helper has written the bundle's description.
#
# 1. The maintainer's homepage and e-mail are dropped when the product has
#    none: the helper writes them as empty IRIs, which LV2 hosts resolve to the
#    description file's own path.
# 2. The presets move from manifest.ttl into presets.ttl, and the manifest
#    only points at them. Hosts load a preset by loading the files that
#    describe it; with the presets inside the manifest that reloads the whole
#    manifest for every preset, after which lilv hands the framework's LV2
#    hosting empty preset states.
#
# Arguments: BUNDLE (the bundle folder), PLUGIN_URI.
set (dsp "${BUNDLE}/dsp.ttl")
file (READ "${dsp}" turtle)
string (REPLACE "\t\tfoaf:homepage <> ;\n" "" turtle "${turtle}")
string (REPLACE "\t\tfoaf:mbox <> ;\n" "" turtle "${turtle}")
file (WRITE "${dsp}" "${turtle}")

set (manifest "${BUNDLE}/manifest.ttl")
file (READ "${manifest}" turtle)
string (FIND "${turtle}" "<${PLUGIN_URI}:preset1>" first)
if (first EQUAL -1)
    return () # no presets, or already moved
endif ()

string (SUBSTRING "${turtle}" 0 ${first} head)
string (SUBSTRING "${turtle}" ${first} -1 presets)
string (REGEX MATCHALL "a pset:Preset" found "${presets}")
list (LENGTH found count)

string (FIND "${turtle}" "\n\n" endOfPrefixes)
string (SUBSTRING "${turtle}" 0 ${endOfPrefixes} prefixes)
file (WRITE "${BUNDLE}/presets.ttl" "${prefixes}\n\n${presets}")

foreach (index RANGE 1 ${count})
    string (APPEND head "<${PLUGIN_URI}:preset${index}>\n"
        "\ta pset:Preset ;\n"
        "\tlv2:appliesTo <${PLUGIN_URI}> ;\n"
        "\trdfs:seeAlso <presets.ttl> .\n\n")
endforeach ()
file (WRITE "${manifest}" "${head}")
