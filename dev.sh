#!/usr/bin/env bash
# One entry point for developers and CI:
#   ./dev.sh run [ARGS...]  install what is missing, build, run hardware_e2e with ARGS
#   ./dev.sh test           install what is missing, build and run every test (plain, ASan+UBSan, TSan)
#   ./dev.sh bench [WORD]   build and run the benchmark program (WORD: only the targets that name it;
#                           `compile` the compile-time targets, `googletest` and `library` the slow
#                           ones measured only when asked for)
#   ./dev.sh fuzz [SECONDS] build the fuzz targets (clang, libFuzzer) and run each for SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config googletest libutf8proc-dev libncurses-dev ncurses-base ncurses-bin
          libdw-dev nlohmann-json3-dev libxml2-utils python3 git)
# The second compiler, its standard library and libFuzzer; libxml2 reads back what the fuzzed escapers write.
PACKAGES+=(clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev libxml2-dev)
# The formatter the tests hold every C++ file to (.clang-format).
PACKAGES+=(clang-format)
# A locale with a decimal comma is built from the locale sources for the test that changes locales.
PACKAGES+=(locales)
# Bazel and its Java rules run the Bazel example in the consumer tests.
PACKAGES+=(bazel-bootstrap bazel-rules-java)
# A real browser loads the HTML reports in the tests, headless.
PACKAGES+=(chromium)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build/ has the tests and the suite whichever command configured it first, so that `run` and
# `test` share it in either order. Later arguments override these.
configure() {  # configure DIR [cmake args...]
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DTAVU_BUILD_TESTS=ON -DTAVU_BUILD_SUITE=ON "$@" >/dev/null
}

# One test pass: configure and build DIR, then run all its tests; a pass that finds none fails.
test_pass() {  # test_pass DIR [cmake args...] [-- VAR=VALUE... for the tests' environment]
    local dir=$1; shift
    local cmake_args=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do cmake_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    configure "$dir" "${cmake_args[@]}"
    cmake --build "$dir"
    env "$@" ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)"
}

FUZZ_BUILD=build-fuzz
# Short runs in the test command, with a fixed seed so that a run repeats: escapers and a parser
# broken on purpose were each found within 3,000 executions, most within a few hundred.
FUZZ_SHORT_RUNS=5000

build_fuzz() {
    cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DTAVU_BUILD_FUZZ=ON \
          -DTAVU_BUILD_TESTS=OFF -DTAVU_BUILD_SUITE=OFF -DTAVU_INSTALL=OFF >/dev/null
    cmake --build "$FUZZ_BUILD" --target tavu_fuzz_targets
}

fuzz_targets() {  # every fuzz/NAME holding NAME_fuzz.cpp
    local dir
    for dir in fuzz/*/; do
        dir=${dir%/}
        [ -f "$dir/$(basename "$dir")_fuzz.cpp" ] && basename "$dir"
    done
}

# fuzz_target NAME CORPUS_DIR [libFuzzer options...]: runs one target over its seed corpus and what it
# found before (CORPUS_DIR, which keeps new finds); on a finding prints the input and how to rerun it.
fuzz_target() {
    local name=$1 corpus=$2; shift 2
    local program="$FUZZ_BUILD/fuzz/${name}_fuzz" findings="$FUZZ_BUILD/findings/$name" log="$FUZZ_BUILD/findings/$name.log"
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    # Stack traces are symbolised with binutils' addr2line (no LLVM symbolizer is installed).
    if ASAN_OPTIONS="${ASAN_OPTIONS:-}:external_symbolizer_path=$(command -v addr2line)" \
           "$program" -timeout=30 -dict="fuzz/$name/$name.dict" -artifact_prefix="$findings/" \
           "$@" "$corpus" "fuzz/$name/corpus" >"$log" 2>&1; then
        echo "fuzz $name: $(grep -E '^Done [0-9]+ runs' "$log" || echo done)"
        return 0
    fi
    echo "fuzz $name: FINDING" >&2
    grep -E -A30 'property failed|ERROR|SUMMARY|deadly signal' "$log" | head -60 >&2 || tail -30 "$log" >&2
    local input
    for input in "$findings"/*; do
        [ -f "$input" ] || continue
        echo "input $input, in hex:" >&2
        od -An -tx1 -v "$input" >&2
        echo "reproduce: $program $input" >&2
    done
    return 1
}

fuzz_all() {  # fuzz_all CORPUS_ROOT [libFuzzer options...]
    local root=$1; shift
    local name failed=0
    for name in $(fuzz_targets); do
        fuzz_target "$name" "$root/$name" "$@" || failed=1
    done
    return $failed
}

cmd=${1:-run}
[ $# -gt 0 ] && shift
case "$cmd" in
    run)
        install_missing
        configure build
        cmake --build build --target hardware_e2e
        exec ./build/hardware_e2e "$@"
        ;;
    test)
        install_missing
        test_pass build
        test_pass build-asan -DTAVU_SANITIZE=address \
            -- ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        test_pass build-tsan -DTAVU_SANITIZE=thread \
            -- TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
        # The second compiler with the other standard library; projects that use the runner are
        # built with the main compiler only, and the browser loads the pages of the plain pass only
        # (every build writes the same page).
        test_pass build-clang -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
            -DTAVU_BUILD_CONSUMER_TESTS=OFF -DTAVU_BUILD_BROWSER_TESTS=OFF
        build_fuzz
        # A fresh corpus each time, so that the short runs repeat exactly.
        rm -rf "$FUZZ_BUILD/short-corpus"
        fuzz_all "$FUZZ_BUILD/short-corpus" -seed=1 -runs="$FUZZ_SHORT_RUNS"
        ;;
    bench)
        install_missing
        configure build-bench -DCMAKE_BUILD_TYPE=Release -DTAVU_BUILD_TESTS=OFF
        cmake --build build-bench
        exec ./build-bench/runner_bench "$@"
        ;;
    fuzz)
        install_missing
        build_fuzz
        fuzz_all "$FUZZ_BUILD/corpus" -max_total_time="${1:-60}"
        ;;
    *)
        echo "usage: ./dev.sh run [ARGS...] | test | bench [WORD: compile, googletest, library, ...] | fuzz [SECONDS]" >&2
        exit 2
        ;;
esac
