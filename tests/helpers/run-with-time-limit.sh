#!/usr/bin/env bash
# Runs a command with a time limit. Shortly before the limit, a command still
# running has the stacks of its processes printed; at the limit it is ended,
# with everything it started, and the script exits with 124 as timeout(1)
# does. Otherwise it exits with the command's status.
# Usage: run-with-time-limit.sh <seconds> <command> [arguments...]
set -u
limit="$1"
shift
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/process-tree.sh"
# The stacks take a few seconds per process: they start this long before the limit.
margin=$((limit / 10 < 30 ? limit / 10 : 30))

"$@" &
command=$!
trap 'kill -9 $command 2>/dev/null; exit 143' TERM INT

started=$SECONDS
while kill -0 "$command" 2>/dev/null && [ $((SECONDS - started)) -lt $((limit - margin)) ]; do
    sleep 1
done
if kill -0 "$command" 2>/dev/null; then
    echo "==== still running after $((SECONDS - started)) s of its $limit s time limit: $* ===="
    bash "$here/print-stacks.sh" "$command"
    while kill -0 "$command" 2>/dev/null && [ $((SECONDS - started)) -lt "$limit" ]; do
        sleep 1
    done
    if kill -0 "$command" 2>/dev/null; then
        echo "==== ended at its $limit s time limit: $* ===="
        for pid in $(descendants "$command") "$command"; do
            kill -9 "$pid" 2>/dev/null
        done
        wait "$command" 2>/dev/null
        exit 124
    fi
fi
wait "$command"
