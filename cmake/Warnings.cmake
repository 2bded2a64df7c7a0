# Warnings for the product's own code: the framework's recommended set. CI
# makes them errors; its environment gives every build directory it
# configures the same default.
if (DEFINED ENV{ORVALIS_WARNINGS_AS_ERRORS})
    set (orvalis_warnings_as_errors_default "$ENV{ORVALIS_WARNINGS_AS_ERRORS}")
else ()
    set (orvalis_warnings_as_errors_default OFF)
endif ()
option (ORVALIS_WARNINGS_AS_ERRORS "Make warnings in the product's own code errors" ${orvalis_warnings_as_errors_default})

add_library (orvalis_warnings INTERFACE)
target_link_libraries (orvalis_warnings INTERFACE juce::juce_recommended_warning_flags)
if (ORVALIS_WARNINGS_AS_ERRORS)
    target_compile_options (orvalis_warnings INTERFACE -Werror)
endif ()

# The framework's own sources and headers trip GCC 12 false positives
# (-Wdangling-pointer in its listener lists, -Wstringop-overflow in the VST3
# SDK). Its module folder is made a system include path, and its module
# sources compiled into a target are built without warnings, so only the
# framework is silenced and the product's code keeps every warning.
# The patched copies of framework modules (cmake/FrameworkPatches.cmake) are
# framework sources too.
file (GLOB ORVALIS_FRAMEWORK_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
list (APPEND ORVALIS_FRAMEWORK_SOURCES ${ORVALIS_PATCHED_FRAMEWORK_SOURCES})

function (orvalis_silence_framework_warnings)
    foreach (target IN LISTS ARGN)
        target_include_directories (${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
        set_source_files_properties (${ORVALIS_FRAMEWORK_SOURCES} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "-w")
    endforeach ()
endfunction ()
