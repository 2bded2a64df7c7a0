# ORVALIS_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; =thread with ThreadSanitizer.
if (ORVALIS_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
elseif (ORVALIS_SANITIZE STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
elseif (NOT ORVALIS_SANITIZE STREQUAL "")
    message (FATAL_ERROR "ORVALIS_SANITIZE must be empty, 'address' or 'thread'")
endif ()
