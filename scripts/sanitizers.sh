#!/usr/bin/env bash
# The reliability gates, run before the normal build and tests:
#   1. AddressSanitizer + UndefinedBehaviorSanitizer over the engine, plug-in
#      and reliability tests and the LV2 module in plain lilv hosts (its audio
#      and state, and its window), in a Debug build so that the framework's
#      leak detector is active too;
#   2. ThreadSanitizer over the concurrency test;
#   3. valgrind memcheck over the VST3 and LV2 host tests and the LV2 window
#      tests (the window's own module beside the sound's), for memory errors
#      and definite leaks.
# Each gate prints its header, its cases and its time; any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${ORVALIS_JOBS:-$(nproc)}"
build_dir="${ORVALIS_BUILD_DIR:-build}"
# Each binary that opens windows gets an X display of its own, as in the tests.
display=(bash "$PWD/tests/helpers/run-on-own-display.sh")
time_limit=(bash "$PWD/tests/helpers/run-with-time-limit.sh")
started=$SECONDS
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

gate() {
    gate_started=$SECONDS
    printf '\n==== reliability gate: %s ====\n' "$1"
}

gate_done() {
    printf -- '---- %s passed in %d s\n' "$1" $((SECONDS - gate_started))
}

# Runs a configure or build step, showing its output only when it fails.
quietly() {
    "$@" >"$logs/step.log" 2>&1 || { cat "$logs/step.log"; exit 1; }
}

# Runs one test binary with a time limit (the stacks of a binary still running
# near it are printed), in the binary's own folder as ctest runs it (tests
# that find their fixtures relative to the compiled source path depend on
# that), shows its cases and summary, and on
# any failure, sanitizer report or leak detector message shows the whole log
# and stops the script.
run() {
    local name="$1"
    shift
    local folder="$1"
    shift
    local log="$logs/$name.log"
    local status=0
    (cd "$folder" && "${time_limit[@]}" 1800 "$@") >"$log" 2>&1 || status=$?
    echo "-- $name"
    grep -E '^\[ cases    \]|^\[==========\] [0-9]+ tests? from|^\[  (PASSED|FAILED)  \]' "$log" || true
    if [ "$status" -ne 0 ] || grep -qE 'Leaked objects detected|ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer' "$log"; then
        echo "==== $name FAILED (exit status $status); its full output follows ===="
        cat "$log"
        exit 1
    fi
}

gate "AddressSanitizer + UndefinedBehaviorSanitizer (engine, plug-in, reliability and LV2 tests)"
quietly cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" \
    -DORVALIS_SANITIZE=address -DORVALIS_BUILD_BENCHMARKS=OFF
quietly cmake --build build-asan -j "$jobs" --target orvalis_engine_tests orvalis_tests orvalis_reliability_tests \
    orvalis_lv2_lilv_tests orvalis_lv2_ui_tests
# The framework's one known self-overlapping copy is described in the file.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$PWD/tests/reliability/framework-edge-table.asan.supp"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run orvalis_engine_tests build-asan/tests/engine ./orvalis_engine_tests --gtest_brief=1
run orvalis_tests build-asan/tests "${display[@]}" ./orvalis_tests --gtest_brief=1
run orvalis_reliability_tests build-asan/tests/reliability "${display[@]}" ./orvalis_reliability_tests --gtest_brief=1
run orvalis_lv2_lilv_tests build-asan/tests/lv2 "${display[@]}" ./orvalis_lv2_lilv_tests --gtest_brief=1
run orvalis_lv2_ui_tests build-asan/tests/lv2 "${display[@]}" ./orvalis_lv2_ui_tests --gtest_brief=1
unset ASAN_OPTIONS UBSAN_OPTIONS
gate_done "AddressSanitizer + UndefinedBehaviorSanitizer"

gate "ThreadSanitizer (audio, state, presets, automation, editor and analysis at once)"
quietly cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALIS_SANITIZE=thread -DORVALIS_BUILD_BENCHMARKS=OFF
quietly cmake --build build-tsan -j "$jobs" --target orvalis_reliability_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# Without address space randomisation, so that ThreadSanitizer's fixed shadow
# layout fits whatever randomisation the machine's kernel applies.
run orvalis_reliability_tests.Concurrency build-tsan/tests/reliability setarch "$(uname -m)" -R "${display[@]}" \
    ./orvalis_reliability_tests --gtest_filter='Concurrency.*' --gtest_brief=1
unset TSAN_OPTIONS
gate_done "ThreadSanitizer"

gate "valgrind memcheck (the VST3 and LV2 modules and the LV2 window in hosts)"
# The normal build directory, configured as scripts/build.sh does, so the
# normal build afterwards reuses what is built here.
quietly cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=ON -DORVALIS_BUILD_BENCHMARKS=ON
quietly cmake --build "$build_dir" -j "$jobs" --target orvalis_host_tests orvalis_lv2_host_tests orvalis_lv2_ui_tests
memcheck=(valgrind --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite --error-exitcode=1)
run orvalis_host_tests "$build_dir/tests/host" "${display[@]}" "${memcheck[@]}" \
    ./orvalis_host_tests_artefacts/Release/orvalis_host_tests --gtest_brief=1
grep -E 'definitely lost|ERROR SUMMARY' "$logs/orvalis_host_tests.log" | sed 's/^==[0-9]*== *//'
run orvalis_lv2_host_tests "$build_dir/tests/lv2" "${display[@]}" "${memcheck[@]}" \
    --suppressions="$PWD/tests/lv2/framework-lv2-hosting.supp" \
    ./orvalis_lv2_host_tests_artefacts/Release/orvalis_lv2_host_tests --gtest_brief=1
grep -E 'definitely lost|ERROR SUMMARY' "$logs/orvalis_lv2_host_tests.log" | sed 's/^==[0-9]*== *//'
# The window's module in the test's own X11 host, with the sound's module
# beside it (about 90 s under memcheck).
run orvalis_lv2_ui_tests "$build_dir/tests/lv2" "${display[@]}" "${memcheck[@]}" \
    --suppressions="$PWD/tests/lv2/googletest-parameter-bytes.supp" \
    ./orvalis_lv2_ui_tests --gtest_brief=1
grep -E 'definitely lost|ERROR SUMMARY' "$logs/orvalis_lv2_ui_tests.log" | sed 's/^==[0-9]*== *//'
gate_done "valgrind memcheck"

printf '\n==== all reliability gates passed in %d s ====\n' $((SECONDS - started))
