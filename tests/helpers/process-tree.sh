# Sourced by the test helpers that end a command with everything it started.

# The processes started under the one given, deepest first.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        descendants "$child"
        echo "$child"
    done
}
