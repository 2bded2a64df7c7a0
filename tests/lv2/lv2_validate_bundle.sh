#!/usr/bin/env bash
# Checks the built bundle's description, its presets and the state keys it
# uses against the LV2 specifications Debian installs (lv2_validate, which
# fails on any undefined property, missing label or value out of range).
# Usage: lv2_validate_bundle.sh <Orvalis.lv2>
set -euo pipefail
cd "$1"
lv2_validate manifest.ttl dsp.ttl ui.ttl presets.ttl
