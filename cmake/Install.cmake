# Where `cmake --install` puts each deliverable, laid out as a Linux system
# expects it under its prefix (`--prefix /usr` for a system install):
#   lib/vst3/Orvalis.vst3 and lib/lv2/Orvalis.lv2   the plug-in bundles
#   bin/orvalis, bin/orvalis-render                 the standalone and the renderer
#   share/applications, share/icons, share/metainfo the desktop entry, icons, AppStream data
#   share/man/man1                                  the manual pages (help2man)
#   share/doc/orvalis                               README, changelog, copyright
# The plug-in folders are fixed by the formats: hosts look in lib/vst3 and
# lib/lv2, never in a multiarch library folder.
include (GNUInstallDirs)

# Installing (and packaging) takes what the build scripts built: it does not
# build every target, tests and benchmarks included, first.
set (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The package, the standalone's command and the documentation folder share one
# lower-case name.
string (TOLOWER "${ORVALIS_PRODUCT_NAME}" ORVALIS_PACKAGE_NAME)
set (ORVALIS_COMMAND_NAME "${ORVALIS_PACKAGE_NAME}")
set (ORVALIS_DOC_DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORVALIS_PACKAGE_NAME}")

# The desktop's and software centres' name for the application: the desktop
# entry, the icons and the AppStream data are filed under it, and like the LV2
# URI it never changes.
set (ORVALIS_APP_ID "example.kestrane_audio.Orvalis")

# Who answers for the package (its Maintainer field and changelog entries).
set (ORVALIS_MAINTAINER "${ORVALIS_COMPANY_NAME} <packages@kestrane-audio.example>")

# The release date of this version, from its heading in the changelog, so the
# changelog, the AppStream release and the package's changelog cannot part.
file (STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" orvalis_release_heading
    REGEX "^## \\[${ORVALIS_VERSION}\\] - [0-9]+-[0-9]+-[0-9]+$")
if (NOT orvalis_release_heading)
    message (FATAL_ERROR "CHANGELOG.md has no heading \"## [${ORVALIS_VERSION}] - YYYY-MM-DD\" for this version")
endif ()
string (REGEX REPLACE ".* - " "" ORVALIS_RELEASE_DATE "${orvalis_release_heading}")

set (orvalis_packaging "${PROJECT_SOURCE_DIR}/packaging")
set (orvalis_generated "${CMAKE_BINARY_DIR}/packaging/install")

# Plug-in bundles: every file readable, none executable (hosts dlopen them).
install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Orvalis_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/vst3
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install (DIRECTORY "$<TARGET_FILE_DIR:Orvalis_LV2>"
    DESTINATION lib/lv2
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install (PROGRAMS "$<TARGET_FILE:Orvalis_Standalone>"
    DESTINATION "${CMAKE_INSTALL_BINDIR}"
    RENAME "${ORVALIS_COMMAND_NAME}")
install (TARGETS orvalis-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# `cmake --install --strip` (and the package) strips what install (TARGETS)
# does not reach, the renamed standalone and the modules inside the bundles,
# and drops the compiler's notes from every binary, orvalis-render included.
install (CODE "
    if (CMAKE_INSTALL_DO_STRIP)
        set (root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file (GLOB_RECURSE modules \"\${root}/lib/vst3/Orvalis.vst3/*.so\" \"\${root}/lib/lv2/Orvalis.lv2/*.so\")
        foreach (file \"\${root}/${CMAKE_INSTALL_BINDIR}/${ORVALIS_COMMAND_NAME}\"
                      \"\${root}/${CMAKE_INSTALL_BINDIR}/orvalis-render\" \${modules})
            execute_process (COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note \"\${file}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach ()
    endif ()")

# Desktop entry and AppStream data, filled in from the product's identity.
configure_file ("${orvalis_packaging}/desktop/orvalis.desktop.in"
    "${orvalis_generated}/${ORVALIS_APP_ID}.desktop" @ONLY)
configure_file ("${orvalis_packaging}/desktop/orvalis.metainfo.xml.in"
    "${orvalis_generated}/${ORVALIS_APP_ID}.metainfo.xml" @ONLY)
install (FILES "${orvalis_generated}/${ORVALIS_APP_ID}.desktop"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install (FILES "${orvalis_generated}/${ORVALIS_APP_ID}.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")

foreach (size IN ITEMS 48 128 256)
    install (FILES "${orvalis_packaging}/icons/orvalis-${size}.png"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps"
        RENAME "${ORVALIS_APP_ID}.png")
endforeach ()
install (FILES "${orvalis_packaging}/icons/orvalis.svg"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps"
    RENAME "${ORVALIS_APP_ID}.svg")

# Documentation: the README, the changelog's releases in Debian's changelog
# form and gzipped as Debian keeps it, and the copyright file listing the
# product's licence and the third-party code the binaries contain.
set (orvalis_changelog "${orvalis_generated}/changelog")
add_custom_command (OUTPUT "${orvalis_changelog}.gz"
    COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md" "-DOUTPUT=${orvalis_changelog}"
        "-DPACKAGE=${ORVALIS_PACKAGE_NAME}" "-DMAINTAINER=${ORVALIS_MAINTAINER}"
        -P "${orvalis_packaging}/debian/DebianChangelog.cmake"
    COMMAND gzip -9nf "${orvalis_changelog}"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${orvalis_packaging}/debian/DebianChangelog.cmake"
    VERBATIM)
add_custom_target (orvalis_changelog ALL DEPENDS "${orvalis_changelog}.gz")
install (FILES "${PROJECT_SOURCE_DIR}/README.md" "${orvalis_changelog}.gz" "${orvalis_packaging}/debian/copyright"
    DESTINATION "${ORVALIS_DOC_DESTINATION}")

include ("${orvalis_packaging}/man/ManualPages.cmake")
include ("${orvalis_packaging}/debian/Package.cmake")
