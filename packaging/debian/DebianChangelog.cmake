# Writes the released sections of CHANGELOG.md as a Debian changelog, the form
# Debian keeps a package's changelog in (usr/share/doc/<package>/changelog.gz):
# one entry per "## [VERSION] - DATE" heading, its "### Kind" headings as
# lines of their own and its bullets as the entry's items. "Unreleased" is
# left out: it belongs to no package yet.
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=orvalis
#         -DMAINTAINER="Name <address>" -P DebianChangelog.cmake
file (STRINGS "${CHANGELOG}" lines)
set (text "")
set (version "")

function (orvalis_close_entry)
    if (version)
        execute_process (COMMAND date -u -R -d "${date} 00:00:00"
            OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        set (text "${text}\n -- ${MAINTAINER}  ${stamp}\n\n" PARENT_SCOPE)
    endif ()
endfunction ()

foreach (line IN LISTS lines)
    if (line MATCHES "^## \\[([^]]+)\\]( - ([0-9-]+))?")
        orvalis_close_entry ()
        set (version "")
        if (NOT CMAKE_MATCH_1 STREQUAL "Unreleased")
            set (version "${CMAKE_MATCH_1}")
            set (date "${CMAKE_MATCH_3}")
            string (APPEND text "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
        endif ()
    elseif (NOT version)
        # Text outside a released section: the preamble, "Unreleased", links.
    elseif (line MATCHES "^### (.+)")
        string (APPEND text "  ${CMAKE_MATCH_1}:\n")
    elseif (line MATCHES "^- (.*)")
        string (APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif (line MATCHES "^  (.*)")
        string (APPEND text "    ${CMAKE_MATCH_1}\n")
    endif ()
endforeach ()
orvalis_close_entry ()
string (REGEX REPLACE "\n\n$" "\n" text "${text}")
file (WRITE "${OUTPUT}" "${text}")
