# The command that runs a program built here. For a cross-build that is a
# small script starting it under the target's emulator
# (CMAKE_CROSSCOMPILING_EMULATOR), so that programs of the build machine
# (help2man) and programs under test that start it as a child process (the
# emulator does not follow a child into a program of the target) can run it
# like any command. The script carries the program's name, which help2man
# prints on the manual page (the program keeps its target's name).
function (orvalis_target_command target variable)
    if (NOT CMAKE_CROSSCOMPILING)
        set (${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
        return ()
    endif ()
    set (script "${CMAKE_BINARY_DIR}/emulated/${target}")
    set (${variable} "${script}" PARENT_SCOPE)
    # One script a program, however many callers ask for it.
    get_property (made GLOBAL PROPERTY orvalis_target_command_${target})
    if (made)
        return ()
    endif ()
    set_property (GLOBAL PROPERTY orvalis_target_command_${target} TRUE)
    list (JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    file (GENERATE OUTPUT "${script}"
        CONTENT "#!/bin/sh\nexec ${emulator} \"$<TARGET_FILE:${target}>\" \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction ()
