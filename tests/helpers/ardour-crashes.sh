# Sourced by the Ardour tests. Ardour 7 headless now and then corrupts its own
# heap while it exports and then aborts ("double free or corruption", "free():
# invalid size", in its export handler and export profile code), with or
# without any plug-in loaded, and more often the busier the machine is. So a
# run that ends by a signal or hangs is run again, and a step that keeps
# crashing is only blamed on the plug-in when Ardour finishes the same kind
# of work without it every time.

# Runs of one step before it counts as crashing every time.
ardour_attempts=10

# Usage: until_ardour_finishes LOG COMMAND...
# Runs COMMAND, its output in LOG, until it ends by itself (status below 124)
# or has crashed or hung ardour_attempts times; returns its last status.
until_ardour_finishes() {
    local log="$1" attempt status
    shift
    for ((attempt = 1; attempt <= ardour_attempts; attempt++)); do
        status=0
        "$@" >"$log" 2>&1 || status=$?
        [ "$status" -lt 124 ] && return "$status"
        echo "Ardour ended with status $status (attempt $attempt of $ardour_attempts); its last words:"
        grep -v '^$' "$log" | tail -n 3 || true
    done
    return "$status"
}

# Usage: crashes_are_the_plugins COMMAND...
# COMMAND does the work of the crashing step without the plug-in, once. True
# when it finishes three times in a row; false as soon as Ardour crashes in it
# once, since Ardour then crashes there without the plug-in too.
crashes_are_the_plugins() {
    local run status
    for run in 1 2 3; do
        status=0
        ardour_attempts=1 "$@" >/dev/null 2>&1 || status=$?
        [ "$status" -lt 124 ] || return 1
    done
    return 0
}
