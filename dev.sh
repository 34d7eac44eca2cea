#!/usr/bin/env bash
# One entry point for developers and CI:
#   ./dev.sh run [ARGS...]  install what is missing, build, run hardware_e2e with ARGS
#   ./dev.sh test           install what is missing, build and run every test (plain, ASan+UBSan, TSan)
#   ./dev.sh bench          build and run the benchmark program
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config googletest libutf8proc-dev libncurses-dev ncurses-base ncurses-bin
          libdw-dev libelf-dev zlib1g-dev liblzma-dev libbz2-dev nlohmann-json3-dev libxml2-utils python3 git
          bazel-bootstrap bazel-rules-java)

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
        ;;
    bench)
        install_missing
        configure build-bench -DCMAKE_BUILD_TYPE=Release -DTAVU_BUILD_TESTS=OFF
        cmake --build build-bench
        exec ./build-bench/runner_bench "$@"
        ;;
    *)
        echo "usage: ./dev.sh run [ARGS...] | test | bench" >&2
        exit 2
        ;;
esac
