# Runs after the framework's helper has written the bundle's description: it
# drops the maintainer's homepage and e-mail when the product has none, which
# the helper writes as empty IRIs that LV2 hosts resolve to the description
# file's own path.
#
# Argument: BUNDLE (the bundle folder).
set (dsp "${BUNDLE}/dsp.ttl")
file (READ "${dsp}" turtle)
string (REPLACE "\t\tfoaf:homepage <> ;\n" "" turtle "${turtle}")
string (REPLACE "\t\tfoaf:mbox <> ;\n" "" turtle "${turtle}")
file (WRITE "${dsp}" "${turtle}")
