#!/usr/bin/env bash
# Installs what the console needs (Debian or Ubuntu), builds it, then runs the console with
# the virtual chip ("run"), runs every test headless ("test"), runs the quick checks a change
# needs before it is committed ("check": format, layers, the suite), or cross-builds the
# Windows console with its zip and installer ("windows").
set -euo pipefail

usage() {
  echo "usage: tools/setup.sh run|test|check|windows" >&2
  exit 2
}
[ $# -eq 1 ] || usage
mode=$1
case "$mode" in run | test | check | windows) ;; *) usage ;; esac

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
windows="$top/build-windows"

# Debian's Qt also lends the Windows build its host tools (moc, rcc, uic).
packages=(cmake ninja-build qt6-base-dev)
# The virtual chip reads an ECG's EDF file with EDFlib, linked in whole.
[ "$mode" != windows ] && packages+=(g++ qt6-svg-dev libedf-dev fonts-liberation
                                     fonts-dejavu-core fonts-freefont-ttf)
# The Windows console: mingw-w64 and NSIS, and what tools/windows-qt.sh needs to build its Qt
# once from Debian's qt6-base source (dpkg-dev unpacks it; Qt's build runs perl and python3,
# and borrows the host tools of qt6-base-dev-tools).
windows_packages=(g++-mingw-w64-x86-64-posix nsis xz-utils dpkg-dev perl python3
                  qt6-base-dev-tools)
[ "$mode" = test ] || [ "$mode" = windows ] && packages+=("${windows_packages[@]}")
# The test command also builds the tests and benchmarks, fuzzes with clang's libFuzzer, runs
# the static analysers, reads recordings back with MNE and EDFlib, runs window tests on an
# Xvfb, checks the package and its desktop entry, and runs the Windows build under Wine.
# The quick check needs what the suite needs, and clang-format.
suite_packages=(libgtest-dev libbenchmark-dev python3-mne python3-numpy python3-scipy
                xvfb desktop-file-utils dpkg-dev file lintian appstream help2man man-db
                clang-format chromium poppler-utils python3-pil
                # The recordings' third reader, and the power cut's file system (FUSE).
                python3-biosig python3-fusepy fuse3)
[ "$mode" = check ] && packages+=("${suite_packages[@]}")
# clang, clang-tidy and the libFuzzer runtime are the release's own LLVM, one version for all.
[ "$mode" = test ] && packages+=("${suite_packages[@]}" clang libclang-rt-dev clang-tidy
                                 cppcheck googletest wine wine64 fonts-wine unzip xdotool)
# Where the release has split it from libqt6svg6 (Qt 6.8 on), the SVG icon engine that draws
# the window's icon comes on its own.
optional=()
[ "$mode" != windows ] && optional+=(qt6-svg-plugins)

# Installed also while dpkg still owes it a trigger run.
installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" =~ ^install\ ok\ (installed|triggers-) ]]
}
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
absent=()
for package in "${optional[@]}"; do
  installed "$package" || absent+=("$package")
done
# The optional packages that this release offers, as its package lists know them.
offered() {
  local package candidate
  for package in "${absent[@]}"; do
    candidate=$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    [ -z "$candidate" ] || [ "$candidate" = "(none)" ] || echo "$package"
  done
}
mapfile -t extra < <(offered)
wanted=("${missing[@]}" "${extra[@]}")
if [ ${#wanted[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "Missing: ${wanted[*]}. Install them as root (apt-get install ${wanted[*]})" \
        "or install sudo, then run this again." >&2
      exit 1
    }
    sudo=(sudo)
  fi
  # Another apt at work (an unattended upgrade, a package manager) is waited for, five
  # minutes at most: for dpkg's lock apt waits itself, for the package lists' lock, which
  # apt-get update does not wait for, the update is tried again.
  apt=("${sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get
       -o DPkg::Lock::Timeout=300)
  echo "Installing: ${wanted[*]}"
  log=$(mktemp)
  for _ in $(seq 60); do
    status=0
    "${apt[@]}" update 2>&1 | tee "$log" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$log"; then break; fi
    echo "Waiting for another apt to let go of the package lists"
    sleep 5
  done
  rm -f "$log"
  [ "$status" -eq 0 ] || exit "$status"
  # On a fresh machine the lists were empty until now: the optional packages are known now.
  named=("${extra[@]}")
  mapfile -t extra < <(offered)
  if [ ${#extra[@]} -gt 0 ] && [ "${extra[*]}" != "${named[*]}" ]; then
    echo "Installing as well: ${extra[*]}"
  fi
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" "${extra[@]}"
fi

# The Windows console, cross-built into build-windows/ against the Qt for mingw-w64 that
# tools/windows-qt.sh finds or makes (it says where it looked when there is none). With tests
# when asked. windows_failure says what failed, for the steps that need the build.
qt_windows=""
windows_failure=""
build_windows() {
  local with_tests=$1
  windows_failure="no Qt for Windows could be had"
  qt_windows=$("$top/tools/windows-qt.sh") || return 1
  windows_failure="the Windows build failed"
  "$qt_windows/bin/qt-cmake" -S "$top" -B "$windows/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$top/tools/mingw-w64-x86_64.cmake" \
    -DTAMRIN_BUILD_TESTS="$with_tests" -DTAMRIN_BUILD_BENCHMARKS=OFF >/dev/null &&
    cmake --build "$windows/tree" &&
    (cd "$windows/tree" && cpack -B "$windows" >/dev/null) &&
    rm -rf "$windows/_CPack_Packages" &&
    ls "$windows"/tamrin-*-windows-x86_64.zip "$windows"/tamrin-*-setup.exe &&
    windows_failure=""
}
if [ "$mode" = windows ]; then
  build_windows OFF
  exit
fi

# The console alone needs neither the test libraries nor EDFlib.
with_tests=$([ "$mode" = run ] && echo OFF || echo ON)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMRIN_BUILD_TESTS="$with_tests" -DTAMRIN_BUILD_BENCHMARKS="$with_tests"
cmake --build "$build"

# Every C++ file as the repository's .clang-format has it, and every include within its
# layer.
format_check() {
  find "$top/src" "$top/tools" "$top/tests" "$top/bench" -name '*.cpp' -o -name '*.h' |
    xargs clang-format --dry-run -Werror
}
layer_check() {
  bash "$top/tools/check-layers.sh"
}

case "$mode" in
  check)
    status=0
    format_check || { echo "FAILED: the format check (clang-format -i FILE mends it)"; status=1; }
    layer_check || status=1
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1
    exit $status
    ;;
  test)
    # Every check runs, a failed one named; the run ends with one line that counts them all,
    # each test of a suite as one.
    passed=0
    failed=0
    failures=()
    check() {
      local name=$1
      shift
      local status=0
      "$@" || status=$?
      if [ $status -eq 0 ]; then
        passed=$((passed + 1))
      else
        failed=$((failed + 1))
        failures+=("$name")
      fi
    }
    suite() {
      local name=$1
      shift
      local log status=0 total failing
      log=$(mktemp)
      "$@" >"$log" 2>&1 || status=$?
      cat "$log"
      total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
      failing=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
      rm -f "$log"
      passed=$((passed + ${total:-0} - ${failing:-0}))
      failed=$((failed + ${failing:-0}))
      if [ $status -ne 0 ]; then
        failures+=("$name")
        [ "${failing:-0}" -gt 0 ] || failed=$((failed + 1))
      fi
    }
    check "the format check" format_check
    check "the layer check" layer_check
    suite "the test suite" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
    # A minute's soak against the virtual chip's flood, recorded, Reset every 10 s: fails when
    # bytes or samples are lost, the recording fails, or memory grows by more than 2 MiB
    # after the first 10 s.
    recordings=$(mktemp -d)
    check "the flood soak" "$build/bench/line_rate_probe" --flood 60 --idle 5 --reset-every 10 \
      --max-growth-kib 2048 --record "$recordings"
    # Half a minute more as operators run it, on a private Xvfb through the xcb platform,
    # recorded: the same limits, and the console's and the X server's CPU beside a bare Qt
    # program's.
    check "the soak on Xvfb" "$build/bench/line_rate_probe" --xcb --flood 30 --idle 5 \
      --reset-every 10 --max-growth-kib 2048 --record "$recordings"
    # The window's longest stall and its frames' 99th percentile while recording onto this
    # disk and onto one whose syncs take 200 ms: figures printed side by side, never failed
    # on (the step fails only as the soaks do, on a loss or a failed recording).
    stalls() {
      "$build/bench/line_rate_probe" --flood 20 --idle 1 --stalls --record "$recordings" |
        grep -E 'window|lost' || return 1
      "$build/bench/line_rate_probe" --flood 20 --idle 1 --stalls --slow-disk 0.2 |
        grep -E 'window|lost|skipped'
    }
    check "the window's stalls while recording" stalls
    rm -rf "$recordings"
    # Static analysis of the product and its tools; any finding fails the run. clang-tidy's
    # count of the warnings it suppressed in system headers is left out.
    tidy() {
      run-clang-tidy -p "$build" -quiet -j "$(nproc)" "$top/(src|tools)/.*\.cpp\$" 2>&1 |
        { grep -v -E '^[0-9]+ warnings? generated\.$' || true; }
    }
    check "clang-tidy" tidy
    # From cppcheck 2.11 on, a note that it limited its look at long functions' branches is
    # no finding.
    check "cppcheck" cppcheck --quiet --enable=warning,performance,portability --std=c++20 \
      --error-exitcode=1 --inline-suppr --suppress=missingIncludeSystem \
      --suppress=normalCheckLevelMaxBranches -I "$top/src" \
      -I "$top/tools/tamrin-chip" "$top/src" "$top/tools"
    # The whole suite once more under AddressSanitizer (leaks included) and
    # UndefinedBehaviorSanitizer: any report fails the run.
    sanitized="$top/build-sanitize"
    sanitize_build() {
      cmake -S "$top" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMRIN_SANITIZE=ON \
        -DTAMRIN_BUILD_BENCHMARKS=OFF && cmake --build "$sanitized"
    }
    check "the sanitized build" sanitize_build
    suite "the sanitized suite" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$sanitized" --output-on-failure \
      -j "$(nproc)"
    # A minute of fuzzing the receive path from the kept corpus; a crash or a broken
    # invariant fails the run and leaves the input in build-fuzz/ to be kept as a case.
    fuzz="$top/build-fuzz"
    found=$(mktemp -d)
    fuzzing() {
      CXX=clang++ cmake -S "$top/tests/fuzz" -B "$fuzz" -G Ninja && cmake --build "$fuzz" &&
        "$fuzz/receive_fuzzer" -max_total_time=60 -artifact_prefix="$fuzz/" "$found" \
          "$top/tests/fuzz/corpus"
    }
    check "fuzzing" fuzzing
    rm -rf "$found"
    # The Windows console and its tests, cross-built, then run by Wine in a sandbox that
    # shows it none of this machine's serial devices: the tests of the device link, the
    # window, the recording and the COM settings, and the real tamrin.exe from the zip
    # against the virtual chip on COM5 and COM12.
    check "the Windows build" build_windows ON
    # clang-tidy over the Windows files too, with the Windows build's commands and mingw's
    # own C++ headers.
    tidy_windows() {
      # Each file's clang-tidy command, which LLVM 19 on numbers and times.
      local headers invocation='(\[ *[0-9]+/[0-9]+\]\[[0-9.]+s\] )?clang-tidy(-[0-9]+)? .*'
      headers="$(x86_64-w64-mingw32-g++-posix -print-file-name=include)/c++"
      run-clang-tidy -p "$windows/tree" -quiet -j "$(nproc)" \
        -extra-arg=--target=x86_64-w64-mingw32 -extra-arg=-isystem"$headers" \
        -extra-arg=-isystem"$headers/x86_64-w64-mingw32" -extra-arg=-isystem"$headers/backward" \
        "$top/src/.*_win\.cpp\$" 2>&1 |
        { grep -v -E "^([0-9]+ warnings? generated\.|Running clang-tidy for .*|$invocation)\$" ||
            true; }
    }
    # Without the build these have nothing to run on: skipped, said once and not counted.
    if [ -n "$windows_failure" ]; then
      echo "SKIPPED, $windows_failure: clang-tidy of the Windows files, the Windows tier"
    else
      check "clang-tidy of the Windows files" tidy_windows
      suite "the Windows tier" bash "$top/tests/windows/run-under-wine.sh" "$build" \
        "$windows/tree" "$qt_windows" "$(ls "$windows"/tamrin-*-windows-x86_64.zip | head -n 1)" \
        "$(ls "$windows"/tamrin-*-setup.exe | head -n 1)"
    fi
    for name in "${failures[@]}"; do echo "FAILED: $name"; done
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    ;;
  run)
    # The virtual chip runs beside the console and stops when the console closes.
    link="/tmp/tamrin-$(id -u)/chip0"
    "$build/tamrin-chip" </dev/null >"$build/tamrin-chip.log" 2>&1 &
    chip=$!
    trap 'kill "$chip" 2>/dev/null; wait "$chip" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
      [ -e "$link" ] && break
      kill -0 "$chip" 2>/dev/null || { cat "$build/tamrin-chip.log" >&2; exit 1; }
      sleep 0.1
    done
    echo "Virtual chip at $link: choose it in the port list, tick the port box, then Start."
    "$build/tamrin"
    ;;
esac
