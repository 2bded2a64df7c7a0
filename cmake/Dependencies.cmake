# Everything the build finds on the system. scripts/setup.sh installs it.
find_package (JUCE CONFIG REQUIRED)

# The engine alone needs only the framework's warning flags and GoogleTest,
# built here from Debian's sources for whatever processor the build targets.
if (ORVALIS_ENGINE_ONLY)
    if (ORVALIS_BUILD_TESTS)
        set (BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set (INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory (/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
        include (GoogleTest)
    endif ()
    return ()
endif ()
find_package (PkgConfig REQUIRED)

# Debian's JUCE ships its FLAC and Ogg Vorbis readers without the codec
# sources; the system libraries stand in for them.
pkg_check_modules (ORVALIS_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

if (ORVALIS_BUILD_TESTS)
    find_package (GTest REQUIRED)
    include (GoogleTest)
endif ()

if (ORVALIS_BUILD_BENCHMARKS)
    find_package (benchmark REQUIRED)
endif ()
