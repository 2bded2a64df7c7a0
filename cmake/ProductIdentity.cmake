# The product's identity as hosts, the operating system and users see it, in
# one place; every deliverable takes it from here.
set (ORVALIS_PRODUCT_NAME "Orvalis")
set (ORVALIS_COMPANY_NAME "Kestrane Audio")
# The version stands once, in the top-level project () call.
set (ORVALIS_VERSION "${PROJECT_VERSION}")

# Hosts store this URI in their sessions to find the LV2 plug-in again: it
# never changes, whatever the product's name or version becomes.
set (ORVALIS_LV2_URI "https://kestrane-audio.example/plugins/orvalis")

# The licence every shipped artefact states (LV2 description, package
# copyright file, the tools' --version). Debian's framework build is
# distributed under the GPL-3, so the product that links it is too.
set (ORVALIS_LICENSE_SPDX "GPL-3.0-or-later")
set (ORVALIS_LICENSE_URI "http://spdx.org/licenses/GPL-3.0-or-later")
