# The framework's GUI module is compiled from a patched copy: at configure
# time Debian's module folder is copied into the build tree, the patches in
# framework/ are applied to it with no fuzz, and the module's target compiles
# the copy's source in place of the original. A patch that does not apply
# stops the configure, so a newer framework never silently loses one. The
# copy's headers are the original's, unchanged (the patches touch sources
# only), so every other module and the product's code keep compiling against
# the original headers.
find_program (ORVALIS_PATCH_PROGRAM patch REQUIRED)

set (ORVALIS_PATCHED_FRAMEWORK_DIR "${CMAKE_BINARY_DIR}/framework-patched")
set (orvalis_gui_basics_patches "${PROJECT_SOURCE_DIR}/framework/juce_gui_basics-vblank-idle.patch")
set (orvalis_gui_basics_copy "${ORVALIS_PATCHED_FRAMEWORK_DIR}/juce_gui_basics")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orvalis_gui_basics_patches})

# The copy is made again only when the framework or a patch has changed, so a
# reconfigure does not rebuild the module.
set (orvalis_patch_stamp "${JUCE_MODULES_DIR};${JUCE_VERSION}")
foreach (patch_file IN LISTS orvalis_gui_basics_patches)
    file (SHA256 "${patch_file}" patch_hash)
    string (APPEND orvalis_patch_stamp ";${patch_hash}")
endforeach ()
set (orvalis_stamp_file "${ORVALIS_PATCHED_FRAMEWORK_DIR}/juce_gui_basics.stamp")
if (EXISTS "${orvalis_stamp_file}")
    file (READ "${orvalis_stamp_file}" orvalis_previous_stamp)
else ()
    set (orvalis_previous_stamp "")
endif ()

if (NOT orvalis_previous_stamp STREQUAL orvalis_patch_stamp OR NOT EXISTS "${orvalis_gui_basics_copy}")
    # Patched beside the copy's final place and moved there only when every
    # patch applied, so a failed configure leaves no half-patched module.
    set (orvalis_scratch "${ORVALIS_PATCHED_FRAMEWORK_DIR}/scratch")
    file (REMOVE_RECURSE "${orvalis_scratch}" "${orvalis_gui_basics_copy}" "${orvalis_stamp_file}")
    file (COPY "${JUCE_MODULES_DIR}/juce_gui_basics" DESTINATION "${orvalis_scratch}")
    foreach (patch_file IN LISTS orvalis_gui_basics_patches)
        execute_process (
            COMMAND "${ORVALIS_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    -r - -i "${patch_file}"
            WORKING_DIRECTORY "${orvalis_scratch}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if (NOT patch_result EQUAL 0)
            message (FATAL_ERROR "The framework patch ${patch_file} does not apply to "
                "${JUCE_MODULES_DIR}/juce_gui_basics (framework ${JUCE_VERSION}): update the patch "
                "for this framework version.\n${patch_output}")
        endif ()
    endforeach ()
    file (RENAME "${orvalis_scratch}/juce_gui_basics" "${orvalis_gui_basics_copy}")
    file (REMOVE_RECURSE "${orvalis_scratch}")
    file (WRITE "${orvalis_stamp_file}" "${orvalis_patch_stamp}")
endif ()

# The module's target lists its one source for Linux; every target that links
# the module compiles the copy's instead.
get_target_property (orvalis_gui_basics_sources juce_gui_basics INTERFACE_SOURCES)
set (orvalis_original_source "${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp")
list (FIND orvalis_gui_basics_sources "${orvalis_original_source}" orvalis_source_index)
if (orvalis_source_index EQUAL -1)
    message (FATAL_ERROR "The framework's juce_gui_basics target does not list ${orvalis_original_source} "
        "(it lists: ${orvalis_gui_basics_sources}): the patched copy cannot replace it.")
endif ()
list (REMOVE_AT orvalis_gui_basics_sources ${orvalis_source_index})
list (INSERT orvalis_gui_basics_sources ${orvalis_source_index} "${orvalis_gui_basics_copy}/juce_gui_basics.cpp")
set_property (TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES ${orvalis_gui_basics_sources})

# The framework sources the build compiles from the copy; cmake/Warnings.cmake
# silences them as it does the originals.
set (ORVALIS_PATCHED_FRAMEWORK_SOURCES "${orvalis_gui_basics_copy}/juce_gui_basics.cpp")
