# Drops the maintainer's homepage and e-mail from the generated plug-in
# description when the product has none: the framework writes them as empty
# IRIs, which LV2 hosts resolve to the description file's own path.
file (READ "${TURTLE_FILE}" turtle)
string (REGEX REPLACE "\t\tfoaf:homepage <> ;\n" "" turtle "${turtle}")
string (REGEX REPLACE "\t\tfoaf:mbox <> ;\n" "" turtle "${turtle}")
file (WRITE "${TURTLE_FILE}" "${turtle}")
