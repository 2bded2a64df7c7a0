#!/usr/bin/env bash
# Runs one command on a virtual X display of its own and takes the display
# down afterwards. The tests run in parallel: on a shared display one test's
# window search meets the windows that other tests create and destroy.
# The X server picks a free display number itself (-displayfd), so two of
# these started at the same moment never collide. It never resets (-noreset):
# a server that resets when its last client leaves can leave the next client's
# connection unanswered for good, and the command may open and close several
# connections in turn.
set -u

work=$(mktemp -d)
server=
command=

. "$(dirname "$0")/process-tree.sh"

cleanup() {
    # A child the command left running would hold the test's output open and
    # keep the test runner waiting: none outlives the command.
    if [ -n "$command" ]; then
        for pid in $(descendants "$command") "$command"; do
            [ "$pid" = "$server" ] || kill -9 "$pid" 2>/dev/null
        done
    fi
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >"$work/server.log" 2>&1 &
server=$!

number=
read -r -t 60 number <"$work/display" || true
if [ -z "$number" ]; then
    echo "run-on-own-display: the X server did not start"
    cat "$work/server.log"
    exit 1
fi

DISPLAY=":$number" "$@" &
command=$!
wait "$command"
status=$?
# A signal ends the wait early: the command is ended with the rest.
exit "$status"
