# Everything the build finds on the system. scripts/setup.sh installs it.
find_package (JUCE CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)

# Debian's JUCE ships its FLAC and Ogg Vorbis readers without the codec
# sources; the system libraries stand in for them.
pkg_check_modules (ORVALIS_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

if (ORVALIS_BUILD_TESTS)
    if (CMAKE_CROSSCOMPILING)
        # Debian's GoogleTest libraries are the build machine's: for another
        # processor they are built here from Debian's sources.
        set (INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory (/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    else ()
        find_package (GTest REQUIRED)
    endif ()
    include (GoogleTest)
endif ()

if (ORVALIS_BUILD_BENCHMARKS)
    find_package (benchmark REQUIRED)
endif ()
