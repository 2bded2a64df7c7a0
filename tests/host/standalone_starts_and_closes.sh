#!/usr/bin/env bash
# Starts the standalone application on the current X display, waits for its
# window, closes it like a user would and requires a clean exit.
set -u
app="$1"
closer="$2"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$app" >"$home/out.log" 2>&1 &
pid=$!

if ! "$closer" Orvalis 30; then
    kill "$pid" 2>/dev/null
    cat "$home/out.log"
    exit 1
fi

for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done

if kill -0 "$pid" 2>/dev/null; then
    echo "standalone did not exit after its window was closed"
    kill -9 "$pid"
    exit 1
fi

wait "$pid"
status=$?
echo "standalone exited with status $status"
[ -f "$home/.config/Orvalis.settings" ] && echo "settings file written: ~/.config/Orvalis.settings"
exit "$status"
