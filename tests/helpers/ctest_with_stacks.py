#!/usr/bin/env python3
"""Runs ctest in the current folder (a build tree) with the arguments given,
and prints the stacks of every thread of every process of a test that is still
running shortly before its time limit, so that a hang explains itself in the
log before ctest kills the test and reports it as timed out.

Each test's limit is what ctest applies: its TIMEOUT property, else the
default in DartConfiguration.tcl (or --timeout when given). The stacks come
from print-stacks.sh; the test itself is left to ctest to end.
Exits with ctest's status."""

import json
import os
import signal
import subprocess
import sys
import time

POLL_SECONDS = 0.5
HERE = os.path.dirname(os.path.abspath(__file__))


def default_limit(arguments):
    if "--timeout" in arguments:
        return float(arguments[arguments.index("--timeout") + 1])
    try:
        with open("DartConfiguration.tcl") as f:
            for line in f:
                if line.startswith("TimeOut:"):
                    return float(line.split(":", 1)[1])
    except (OSError, ValueError):
        pass
    return None


def test_limits(default):
    """Each test's command line, with its name and time limit in seconds."""
    listing = subprocess.run(["ctest", "--show-only=json-v1"], stdout=subprocess.PIPE, text=True, check=True,
                             timeout=300).stdout
    tests = {}
    for test in json.loads(listing).get("tests", []):
        command = test.get("command")
        if not command:
            continue
        limit = default
        for prop in test.get("properties", []):
            if prop.get("name") == "TIMEOUT":
                limit = float(prop["value"])
        tests[tuple(command)] = (test["name"], limit)
    return tests


def parents():
    """Every process's parent, by process id."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                table[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
    return table


def command_of(pid):
    """A process's command line, as it started it."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0")[:-1]]
    except OSError:
        return []


def which_test(command, tests):
    """The test a process runs: ctest starts its command line, which a script
    interpreter may have put its own name in front of."""
    for start in range(min(2, len(command))):
        match = tests.get(tuple(command[start:]))
        if match:
            return match
    return None


def margin(limit):
    return min(30.0, max(5.0, 0.15 * limit))


def print_stacks(name, limit, elapsed, pid):
    sys.stdout.write("\n==== %s has run %.0f s of its %.0f s time limit; the stacks of its processes follow ====\n"
                     % (name, elapsed, limit))
    sys.stdout.flush()
    subprocess.run(["bash", os.path.join(HERE, "print-stacks.sh"), str(pid)])
    sys.stdout.write("==== end of the stacks of %s ====\n\n" % name)
    sys.stdout.flush()


def main():
    arguments = sys.argv[1:]
    tests = test_limits(default_limit(arguments))
    ctest = subprocess.Popen(["ctest"] + arguments)
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, lambda received, _: ctest.send_signal(received))

    first_seen = {}
    reported = set()
    timed_out = []
    while ctest.poll() is None:
        time.sleep(POLL_SECONDS)
        table = parents()
        now = time.monotonic()
        running = {pid for pid, parent in table.items() if parent == ctest.pid}
        first_seen = {pid: first_seen.get(pid, now) for pid in running}
        reported &= running
        for pid in running - reported:
            match = which_test(command_of(pid), tests)
            if match is None or match[1] is None:
                continue
            name, limit = match
            elapsed = now - first_seen[pid]
            if elapsed >= limit - margin(limit):
                reported.add(pid)
                timed_out.append(name)
                print_stacks(name, limit, elapsed, pid)
    if timed_out:
        print("Stacks were printed for tests near their time limit: " + ", ".join(timed_out))
    return ctest.returncode


if __name__ == "__main__":
    sys.exit(main())
