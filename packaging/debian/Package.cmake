# The Debian package and a .tar.gz of the same tree, made by CPack from the
# install rules (scripts/package.sh runs it):
#   build/packages/orvalis_<version>_<arch>.deb
#   build/packages/orvalis_<version>_<arch>.tar.gz
# The version is the project's; the dependencies are computed from the
# binaries by dpkg-shlibdeps.
# The architecture is the target's, in Debian's name (amd64, or arm64 for the
# cross-build), from its multiarch triplet.
find_program (ORVALIS_DPKG_ARCHITECTURE dpkg-architecture)
if (ORVALIS_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process (COMMAND "${ORVALIS_DPKG_ARCHITECTURE}" -qDEB_HOST_ARCH "-t${CMAKE_LIBRARY_ARCHITECTURE}"
        OUTPUT_VARIABLE orvalis_debian_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
else ()
    set (orvalis_debian_arch "${CMAKE_SYSTEM_PROCESSOR}")
endif ()

set (CPACK_GENERATOR DEB TGZ)
set (CPACK_PACKAGE_NAME "${ORVALIS_PACKAGE_NAME}")
set (CPACK_PACKAGE_VERSION "${ORVALIS_VERSION}")
set (CPACK_PACKAGE_VENDOR "${ORVALIS_COMPANY_NAME}")
set (CPACK_PACKAGE_CONTACT "${ORVALIS_MAINTAINER}")
set (CPACK_PACKAGE_HOMEPAGE_URL "https://kestrane-audio.example/orvalis")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "tube harmonics effect (VST3, LV2, standalone)")
# Lines of at most 80 characters, as package tools show them.
string (CONCAT CPACK_PACKAGE_DESCRIPTION
    "${ORVALIS_PRODUCT_NAME} gives a signal the harmonic colour of a vacuum-tube stage. It\n"
    "measures the envelope, normalises the waveform by it and synthesises the\n"
    "2nd to 5th harmonics in the amounts set, so the distortion percentage does\n"
    "not depend on level.\n"
    "\n"
    "This package contains the VST3 and LV2 plug-ins, the standalone application\n"
    "and orvalis-render, which renders and measures audio files through the same\n"
    "processor.")
set (CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set (CPACK_PACKAGE_FILE_NAME "${ORVALIS_PACKAGE_NAME}_${ORVALIS_VERSION}_${orvalis_debian_arch}")
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES ON)
set (CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set (CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/")

set (CPACK_DEBIAN_PACKAGE_NAME "${ORVALIS_PACKAGE_NAME}")
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${orvalis_debian_arch}")
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries the framework opens at run time, which dpkg-shlibdeps cannot see:
# a window needs X11 and its extension library; cursors, several screens,
# display changes and the screen saver's inhibition use the others where they
# are there; JACK is one of the audio systems the standalone offers.
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1, libxss1")
set (CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd")
set (CPACK_DEBIAN_COMPRESSION_TYPE xz)

include (CPack)
