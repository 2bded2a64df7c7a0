#!/usr/bin/env bash
# Prints the stacks of every thread of a process and of every process under
# it, from gdb attached to each in turn, for a test that has hung.
# Usage: print-stacks.sh <process id>
set -u

tree() {
    echo "$1"
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        tree "$child"
    done
}

if ! command -v gdb >/dev/null; then
    echo "(gdb is not installed: no stacks)"
    exit 0
fi
for pid in $(tree "$1"); do
    echo "---- process $pid: $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)"
    # gdb itself is given a limit, should the process not let it attach.
    timeout 60 gdb -batch -nx -q -p "$pid" -ex "set pagination off" -ex "thread apply all bt" 2>&1 \
        | grep -vE '^\[(New LWP|New Thread|Thread debugging|Inferior)|^Using host libthread_db'
done
