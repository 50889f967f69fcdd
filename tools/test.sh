#!/usr/bin/env bash
# Installs what is missing, builds everything (incrementally) and runs every test:
#   1. the unit and component tests (GUI tests on a private Xvfb display)
#   2. the end-to-end tests: the real binary under Xvfb, and the real MIDI path in a
#      throw-away qemu guest with a real kernel (label "vm")
#   3. the unit and component tests again under AddressSanitizer+UBSan and ThreadSanitizer
#   4. short libFuzzer runs over the firmware file check, the command-line reader, the
#      receiving side of the single-instance hand-over and the record of updates' reader,
#      and the transfer, USB transfer
#      (against amidi, in the guest) and start-up benchmarks
#   5. the packages (tools/package.sh): the Debian package is checked, installed, started
#      and removed; the Windows build runs under Wine (its windows, closing, unattended use
#      from a command prompt, and its MIDI output on a simulated pedal port's bad days), and
#      so do the unit and component tests, cross-built
# Set FIRMHOLD_SKIP_VM=1 to leave out the guest runs (they need about thirteen minutes),
# FIRMHOLD_SKIP_PACKAGES=1 to leave out the packages, FIRMHOLD_SKIP_WINE=1 the Windows build and its tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Compiler cache entries that hold for any clone of the project, wherever it lies.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=$(nproc)
midivm="$root/../shared/midi-vm/run-in-midi-vm"

# The GUI tests need an X display: after installing what is missing, the script runs
# itself again on a private Xvfb display, which is gone when it ends.
# Each stage's time is printed as it ends ("-- NAME: N s"), from the script's own start.
stage() {   # name of the stage that starts now
    local now
    now=$(date +%s)
    [ -z "${stage_name:-}" ] || echo "-- $stage_name: $((now - stage_start)) s (total $((now - FIRMHOLD_TEST_START)) s)"
    stage_name=$1 stage_start=$now
    [ -z "$1" ] || echo "== $1"
}

if [ -z "${FIRMHOLD_ON_XVFB:-}" ]; then
    export FIRMHOLD_TEST_START=$(date +%s)
    stage "installing what is missing"
    "$root/tools/install-deps.sh" --tests
    stage ""
    FIRMHOLD_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

if [ -z "${FIRMHOLD_SKIP_VM:-}" ]; then
    stage "preparing the MIDI guest"
    "$midivm" --prepare --xvfb
    # The desktop's audio session for vm_desktop_session: PipeWire, WirePlumber, D-Bus.
    "$midivm-pipewire" --prepare
fi

configure_and_build() {   # dir, extra cmake args... [-- targets...]
    local dir=$1 args=() targets=(); shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
    [ $# -eq 0 ] || { shift; for t in "$@"; do targets+=(--target "$t"); done; }
    cmake -S "$root" -B "$root/build/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIRMHOLD_BUILD_TESTS=ON "${args[@]}" >/dev/null
    cmake --build "$root/build/$dir" -j "$jobs" "${targets[@]}"
}

run_ctest() {   # dir, ctest args...
    local dir=$1; shift
    (cd "$root/build/$dir" && ctest --output-on-failure --no-tests=error "$@")
}

build_windows_tests() {
    "$root/tools/windows-deps.sh" "$root/build/windows-deps/prefix"
    configure_and_build windows-tests -DCMAKE_BUILD_TYPE=Release -DFIRMHOLD_BUILD_BENCH=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
        -DFIRMHOLD_WINDOWS_DEPS="$root/build/windows-deps/prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine64 || echo /usr/lib/wine/wine64)" -- firmhold_tests
}

# A build at the lowest priority in the background, beside stages that leave most of the
# host idle while they wait (on the pedal in the guest, on Wine and the simulated port): the
# stage that needs it waits for it. One at a time.
beside_pid="" beside_log=""
start_beside() {   # log, command...
    beside_log=$1; shift
    mkdir -p "$root/build"
    ( renice -n 19 -p "$BASHPID" >/dev/null; "$@" ) > "$beside_log" 2>&1 &
    beside_pid=$!
}

finish_beside() {   # what it builds, for a failure's message
    local status=0
    wait "$beside_pid" || status=$?
    beside_pid=""
    if [ "$status" -ne 0 ]; then
        cat "$beside_log"
        echo "FAIL: $1, built beside the other stages, ended with $status" >&2
        return 1
    fi
}

build_packages() {
    "$root/tools/package.sh" deb
    if [ -z "${FIRMHOLD_SKIP_WINE:-}" ]; then
        "$root/tools/package.sh" windows
        build_windows_tests
    fi
}

# The unit and component tests cross-built with MinGW-w64, one Windows process per case
# under Wine (the prefix of the Windows build's test).
windows_unit_tests() {
    local wine64
    wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
    build_windows_tests
    stage "the unit and component tests as a Windows program under Wine"
    (
        fail() { echo "FAIL: $*" >&2; exit 1; }
        source "$root/tests/support/wine.sh"
        wine_prepare "$root/build/wine-prefix"
        trap wine_stop EXIT
        # One Wine server for every case, with Wine's own background programs started here:
        # started by a case, they would hold its output open until the last case ends.
        wineserver -p >/dev/null 2>&1
        "$wine64" cmd /c exit >/dev/null 2>&1
        run_ctest windows-tests -j "$jobs"
    )
}

stage "building the release tree"
# With the Debian package's flags when the packages are built: its build then takes every
# object from the compiler cache instead of compiling the framework once more.
release_flags=()
[ -n "${FIRMHOLD_SKIP_PACKAGES:-}" ] || mapfile -t release_flags < <("$root/tools/debian-flags.sh")
configure_and_build release "${release_flags[@]}"
stage "unit and component tests"
run_ctest release -j "$jobs" -LE vm

guest_runs() {   # ctest label options...
    run_ctest release "$@" -V | grep -v "^UpdateCTestConfiguration\|^[0-9]*: Test \(command\|timeout\)\|^[0-9]*: Working Directory"
}

packages_built=""
if [ -z "${FIRMHOLD_SKIP_VM:-}" ]; then
    # One run each: a timing miss is a miss. The bounds leave room for a loaded host.
    # The byte-exact UART runs (label "long") need a quiet host: FIRMHOLD_LONG_UART=1 adds them.
    long=(-LE long)
    [ -z "${FIRMHOLD_LONG_UART:-}" ] || long=()
    stage "end-to-end tests in the MIDI guest that rest on the emulated UART's pace, on an otherwise idle host"
    guest_runs -L quiet "${long[@]}"
    if [ -z "${FIRMHOLD_SKIP_PACKAGES:-}" ]; then
        start_beside "$root/build/package-builds.log" build_packages
        stage "the other end-to-end tests in the MIDI guest, beside the package builds at the lowest priority"
        guest_runs -L vm -LE "long|quiet"
        stage "the rest of the package builds"
        finish_beside "the package builds"
        grep "^package: " "$beside_log" || true
        packages_built=1
    else
        stage "the other end-to-end tests in the MIDI guest"
        guest_runs -L vm -LE "long|quiet"
    fi
fi

# The sanitizers run the unit and component tests only: their trees build nothing else.
sanitized_tests=(firmhold_tests firmhold_logind_tests)
asan_beside=""
if [ -z "${FIRMHOLD_SKIP_PACKAGES:-}" ]; then
    if [ -z "$packages_built" ]; then
        stage "building the packages"
        build_packages
    fi
    start_beside "$root/build/asan-build.log" configure_and_build asan -DFIRMHOLD_SANITIZER=address -- "${sanitized_tests[@]}"
    asan_beside=1
    stage "the Debian package: check, install, start, remove (the ASan tree builds beside it at the lowest priority)"
    "$root/tests/packaging/deb_package_test.sh" "$root"/build/packages/firmhold_*_amd64.deb
    if [ -z "${FIRMHOLD_SKIP_WINE:-}" ]; then
        stage "the Windows build under Wine, in a brand-new Wine prefix as a new machine has"
        rm -rf "$root/build/wine-prefix"
        "$root/tests/packaging/windows_wine_test.sh" "$root"/build/packages/Firmhold-*-windows-x64.zip \
            "$root/build/wine-prefix"
        stage "the Windows build's MIDI output under Wine, on a simulated pedal port"
        "$root/tests/packaging/windows_port_test.sh" "$root"/build/packages/Firmhold-*-windows-x64.zip \
            "$root/build/wine-prefix" "$root/build/release/tests/e2e/drive_panel" "$root/build/wine-mid-transfer.png"
        stage "the Windows build under Wine when the session asks to end, on a simulated pedal port"
        "$root/tests/packaging/windows_session_end_test.sh" "$root"/build/packages/Firmhold-*-windows-x64.zip \
            "$root/build/wine-prefix"
        stage "building the unit and component tests for Windows"
        windows_unit_tests
    fi
fi

if [ -n "$asan_beside" ]; then
    stage "the rest of the build under AddressSanitizer + UndefinedBehaviorSanitizer"
    finish_beside "the ASan tree"
    tail -n 1 "$beside_log"
else
    stage "building under AddressSanitizer + UndefinedBehaviorSanitizer"
    configure_and_build asan -DFIRMHOLD_SANITIZER=address -- "${sanitized_tests[@]}"
fi
stage "AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
    run_ctest asan -j "$jobs" -LE "vm|e2e"

stage "building under ThreadSanitizer"
configure_and_build tsan -DFIRMHOLD_SANITIZER=thread -- "${sanitized_tests[@]}"
stage "ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" \
    run_ctest tsan -j "$jobs" -LE "vm|e2e"

stage "fuzzing the firmware file check, the command-line reader, the hand-over's receiving side and the record's reader"
CC=clang CXX=clang++ configure_and_build fuzz -DFIRMHOLD_FUZZ_ONLY=ON
run_ctest fuzz -j "$jobs" -L fuzz

stage "transfer benchmark"
"$root/build/release/bench/TransferBenchmark" --benchmark_min_time=0.2

if [ -z "${FIRMHOLD_SKIP_VM:-}" ]; then
    stage "USB transfer benchmark in the MIDI guest (against amidi; host load: $(cut -d' ' -f1-3 /proc/loadavg))"
    "$root/bench/usb_transfer_benchmark.sh" "$midivm" "$root/build/release/src/Firmhold_artefacts/RelWithDebInfo/Firmhold" \
        "$root/build/release/tests/e2e/list_midi_outputs" "$root/src/firmware/CorvaneChorus_1.1.01_R272.syx"
fi

stage "start-up benchmark (against a minimal window built in the same tree; host load: $(cut -d' ' -f1-3 /proc/loadavg))"
"$root/build/release/bench/startup_benchmark" 7

stage ""
echo "== all tests passed in $(($(date +%s) - FIRMHOLD_TEST_START)) s"
