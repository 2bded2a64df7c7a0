# Everything the build finds on the system. scripts/setup.sh installs it.
find_package (JUCE CONFIG REQUIRED)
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
