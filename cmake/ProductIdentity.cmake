# The product's identity as hosts, the operating system and users see it, in
# one place; every deliverable takes it from here.
set (ORVALIS_PRODUCT_NAME "Orvalis")
set (ORVALIS_COMPANY_NAME "Kestrane Audio")
# The version stands once, in the top-level project () call.
set (ORVALIS_VERSION "${PROJECT_VERSION}")

# Hosts store this URI in their sessions to find the LV2 plug-in again: it
# never changes, whatever the product's name or version becomes.
set (ORVALIS_LV2_URI "https://kestrane-audio.example/plugins/orvalis")
# The plug-in's LV2 version, from the product's: minor = 2 x (10 x major +
# minor), micro = patch, so 1.0.0 is 20.0 and 1.2.3 is 24.3. A release is
# never minor 0 (which hosts hide as unstable) and always even (LV2 keeps odd
# minors for development builds), and every release is newer than the last
# as long as the product's minor stays below 10. A change of the port layout
# (a port added, removed or moved to another index) ships only with a step of
# the product's minor or major, which raises the LV2 minor by at least 2; a
# patch release never changes the ports.
if (PROJECT_VERSION_MINOR GREATER_EQUAL 10)
    message (FATAL_ERROR "The LV2 version rule needs a product minor version below 10: "
                         "take the next major instead of ${PROJECT_VERSION}.")
endif ()
math (EXPR ORVALIS_LV2_MINOR_VERSION "2 * (10 * ${PROJECT_VERSION_MAJOR} + ${PROJECT_VERSION_MINOR})")
set (ORVALIS_LV2_MICRO_VERSION "${PROJECT_VERSION_PATCH}")

# The licence every shipped artefact states (LV2 description, package
# copyright file, the tools' --version). Debian's framework build is
# distributed under the GPL-3, so the product that links it is too.
set (ORVALIS_LICENSE_SPDX "GPL-3.0-or-later")
set (ORVALIS_LICENSE_URI "http://spdx.org/licenses/GPL-3.0-or-later")
