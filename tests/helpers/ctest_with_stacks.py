#!/usr/bin/env python3
"""Runs ctest in the current folder (a build tree) with the arguments given,
and prints the stacks of every thread of every process of a test that is still
running shortly before its time limit, so that a hang explains itself in the
log before ctest kills the test and reports it as timed out.

Each test's limit is what ctest applies: its TIMEOUT property, else the
default in DartConfiguration.tcl (or --timeout when given). The stacks come
from gdb attached to each process in turn; the test itself is left to ctest.
Exits with ctest's status."""

import json
import os
import signal
import subprocess
import sys
import time

POLL_SECONDS = 0.5
GDB_SECONDS = 60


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
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0")[:-1]]
    except OSError:
        return []


def tree(root, table):
    """The process and every process under it."""
    found = [root]
    for pid in found:
        found.extend(p for p, parent in table.items() if parent == pid)
    return found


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


def print_stacks(name, limit, elapsed, pid, table):
    out = sys.stdout
    out.write("\n==== %s has run %.0f s of its %.0f s time limit; the stacks of its processes follow ====\n"
              % (name, elapsed, limit))
    for each in tree(pid, table):
        out.write("---- process %d: %s\n" % (each, " ".join(command_of(each))))
        out.flush()
        try:
            result = subprocess.run(["gdb", "-batch", "-nx", "-q", "-p", str(each), "-ex", "set pagination off",
                                     "-ex", "thread apply all bt"], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, timeout=GDB_SECONDS)
            out.write(result.stdout)
        except FileNotFoundError:
            out.write("(gdb is not installed: no stacks)\n")
            break
        except subprocess.TimeoutExpired:
            out.write("(gdb did not finish within %d s)\n" % GDB_SECONDS)
    out.write("==== end of the stacks of %s ====\n\n" % name)
    out.flush()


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
                print_stacks(name, limit, elapsed, pid, table)
    if timed_out:
        print("Stacks were printed for tests near their time limit: " + ", ".join(timed_out))
    return ctest.returncode


if __name__ == "__main__":
    sys.exit(main())
