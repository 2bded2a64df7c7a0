# The manual pages of orvalis-render and of the standalone application, made
# by help2man from the programs' own help, so a page never says what the
# program does not. Both are gzipped as Debian keeps manual pages.
#
# orvalis-render answers --help itself. The standalone application is the
# framework's standalone wrapper, which takes no options and opens its window
# whatever it is given, so its help is the usage text in
# orvalis-standalone-help.in, filled in from the product's identity, and the
# sections help2man cannot know (files, see also) come from orvalis.h2m.
#
# Without help2man the pages are not made and not installed; the package
# script requires it (ORVALIS_MANUAL_PAGES=ON).
option (ORVALIS_MANUAL_PAGES "Make and install the manual pages (needs help2man)" OFF)
find_program (ORVALIS_HELP2MAN help2man)
if (NOT ORVALIS_HELP2MAN)
    if (ORVALIS_MANUAL_PAGES)
        message (FATAL_ERROR "help2man is needed for the manual pages (Debian package help2man)")
    endif ()
    message (STATUS "help2man not found: the manual pages are not made or installed")
    return ()
endif ()

set (orvalis_man_sources "${PROJECT_SOURCE_DIR}/packaging/man")
set (orvalis_man_rules "${CMAKE_CURRENT_LIST_FILE}")
set (orvalis_man_output "${CMAKE_BINARY_DIR}/packaging/man")
set (orvalis_help2man_options --no-info --no-discard-stderr "--version-string=${ORVALIS_VERSION}"
    "--source=${ORVALIS_COMPANY_NAME} ${ORVALIS_PRODUCT_NAME} ${ORVALIS_VERSION}" "--manual=User Commands")
# The pages are dated by the release, not by the day they were built.
execute_process (COMMAND date -u -d "${ORVALIS_RELEASE_DATE}" +%s
    OUTPUT_VARIABLE orvalis_release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# help2man names the page after the program it runs, so the usage script
# carries the command's name.
configure_file ("${orvalis_man_sources}/orvalis-standalone-help.in" "${orvalis_man_output}/standalone/${ORVALIS_COMMAND_NAME}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file ("${orvalis_man_sources}/orvalis.h2m.in" "${orvalis_man_output}/orvalis.h2m" @ONLY)

# One page: help2man on PROGRAM into NAME.1.gz, with the one-line SUMMARY and
# the sections of an optional include file.
function (orvalis_manual_page name program summary)
    set (page "${orvalis_man_output}/${name}.1")
    set (include_options)
    if (ARGN)
        set (include_options "--include=${ARGN}")
    endif ()
    add_custom_command (OUTPUT "${page}.gz"
        COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${orvalis_release_epoch}"
            "${ORVALIS_HELP2MAN}" ${orvalis_help2man_options} "--name=${summary}" ${include_options}
            "--output=${page}" "${program}"
        COMMAND gzip -9nf "${page}"
        DEPENDS "${program}" ${ARGN} "${orvalis_man_rules}"
        VERBATIM)
    set (orvalis_manual_page_files ${orvalis_manual_page_files} "${page}.gz" PARENT_SCOPE)
endfunction ()

set (orvalis_manual_page_files)
orvalis_target_command (orvalis-render orvalis_render_command)
orvalis_manual_page (orvalis-render "${orvalis_render_command}"
    "run audio files through the ${ORVALIS_PRODUCT_NAME} tube harmonics effect without a host")
orvalis_manual_page (${ORVALIS_COMMAND_NAME} "${orvalis_man_output}/standalone/${ORVALIS_COMMAND_NAME}"
    "the ${ORVALIS_PRODUCT_NAME} tube harmonics effect as a standalone application"
    "${orvalis_man_output}/orvalis.h2m")

add_custom_target (orvalis_manual_pages ALL DEPENDS ${orvalis_manual_page_files})
add_dependencies (orvalis_manual_pages orvalis-render)
install (FILES ${orvalis_manual_page_files} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
