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
                # The autoregressive spectrum's reference (Burg's method).
                python3-statsmodels
                xvfb desktop-file-utils dpkg-dev file lintian appstream help2man man-db
                clang-format chromium poppler-utils python3-pil at-spi2-core python3-pyatspi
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
# Each package once, though several lists name it.
missing=()
declare -A listed=()
for package in "${packages[@]}"; do
  [ -z "${listed[$package]:-}" ] || continue
  listed[$package]=1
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

# The test and check commands run in steps. Each is named before it runs ("[5/15] the flood
# soak"), writes its whole output to build/logs/NN-name.log, says at least every half minute
# that it is still at work (a suite names each failed test as it fails), and ends with one line:
# passed or failed, how long, where the log is; a failed step's log's tail follows, so the
# command's own output says why. The other commands print what their tools print.
stepwise=$([ "$mode" = test ] || [ "$mode" = check ] && echo yes || echo no)
logs="$build/logs"
step_number=0
step_count=0
step_log=""
watcher=""
scratch=""
cleanup() {
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  [ -z "$scratch" ] || rm -rf "$scratch"
}
trap cleanup EXIT
if [ "$stepwise" = yes ]; then
  scratch=$(mktemp -d)
  # Qt wants a runtime folder of the user's own, mode 0700, and says so on every start without
  # one (a root shell, CI): the tests get a private one.
  export XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  rm -rf "$logs"
  mkdir -p "$logs"
  step_count=$([ "$mode" = test ] && echo 15 || echo 4)
  [ ${#wanted[@]} -eq 0 ] || step_count=$((step_count + 1))
fi
now() { printf '%(%s)T' -1; }
took() {
  local seconds=$(($(now) - $1))
  if [ "$seconds" -ge 60 ]; then
    printf '%dm%02ds' $((seconds / 60)) $((seconds % 60))
  else
    printf '%ds' "$seconds"
  fi
}
# A log's line as a status line: no carriage returns, control characters or leading blanks,
# ctest's dotted leaders squeezed, at most 110 characters.
squeezed() {
  tr -d '\r' | tr -c '[:print:]\n' ' ' | sed -E -e 's/^ +//' -e 's/\.{4,}/ ... /g' | cut -c1-110
}
# ctest's line for each finished test, and of those the failed ones as "NAME (HOW)"; a
# disabled or skipped test is no failure.
finished_tests() { grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$@"; }
failed_tests() {
  grep -vE 'Passed +[0-9.]+ sec$|\*\*\*Not Run \(Disabled\)|\*\*\*Skipped' |
    sed -E -e 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: //' \
      -e 's/(.*[^ .]) *\.{3,} *(\*\*\*)?(.*[^ ]) +([0-9.]+) sec$/\1 (\3, \4 s)/'
}
heartbeat() {
  local kind=$1 log=$2 started=$3 count total
  if [ "$kind" = ctest ]; then
    count=$(finished_tests "$log" | wc -l)
    total=$(finished_tests "$log" | tail -n 1 | sed -E 's/^ *[0-9]+\/([0-9]+) .*/\1/')
    echo "      ... $(took "$started"): $count of ${total:-?} tests done"
  else
    local said
    said=$(tail -n 1 "$log" | squeezed)
    echo "      ... $(took "$started"): ${said:-nothing written yet}"
  fi
}
# Runs while a step does: every half minute a line with the time it has taken and, for a
# suite, how many tests are done, else its log's last line; for a suite, each failed test at
# once. Ends when the step's done file appears, after a last look.
watch_step() {
  local kind=$1 log=$2 started=$3 finished=$4 seen=0 named=0 lines next last=no
  next=$(($(now) + 30))
  while [ "$last" = no ]; do
    sleep 0.25
    [ ! -e "$finished" ] || last=yes
    kill -0 $$ 2>/dev/null || return 0
    if [ "$kind" = ctest ]; then
      lines=$(wc -l <"$log")
      if [ "$lines" -gt "$seen" ]; then
        # Twenty at most: when a whole suite fails, its log says the rest.
        local new
        new=$(sed -n "$((seen + 1)),${lines}p" "$log" | finished_tests | failed_tests)
        if [ -n "$new" ] && [ "$named" -lt 20 ]; then
          echo "$new" | head -n $((20 - named)) | sed 's/^/      failed: /'
          named=$((named + $(echo "$new" | wc -l)))
          [ "$named" -le 20 ] || echo "      (further failed tests are named in the log)"
        fi
        seen=$lines
      fi
    fi
    if [ "$last" = no ] && [ "$(now)" -ge "$next" ]; then
      next=$(($(now) + 30))
      heartbeat "$kind" "$log" "$started"
    fi
  done
}
# What a failed step's log shows: for a suite, the end of each failed test's output (five at
# most) and ctest's list of them; else the log's last 40 lines.
failure_tail() {
  local kind=$1 log=$2
  if [ "$kind" = ctest ] && finished_tests "$log" | failed_tests | grep -q .; then
    awk '
      function flush() {
        if (name != "") {
          print "      --- " name (n == 0 ? ": no output" : ", the end of its output:")
          for (i = (n > 25 ? n - 25 : 0); i < n; i++) print "      " line[i % 25]
        }
        name = ""
        n = 0
      }
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
        flush()
        passed = $0 ~ /Passed +[0-9.]+ sec$|\*\*\*Not Run \(Disabled\)|\*\*\*Skipped/
        if (!passed && shown < 5) {
          name = $0
          sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
          sub(/ *\.\.\.+.*/, "", name)
          shown++
        }
        next
      }
      /^ +Start +[0-9]+: |^[0-9]+% tests passed/ { flush(); next }
      name != "" && NF > 0 { line[n % 25] = $0; n++ }
      END { flush() }' "$log" | cut -c1-300
    sed -n '/^The following tests FAILED:/,$p' "$log" | sed -n '/^$/q;p' |
      awk 'NR <= 21 { print "      " $0 } NR == 22 { print "      (and more: see the log)" }'
  else
    tail -n 40 "$log" | tr -d '\r' | cut -c1-300 | sed 's/^/      /'
  fi
}
# Runs one step: step KIND NAME COMMAND..., KIND ctest for a ctest run, plain for the rest.
# Its exit status is the command's; step_log names its log. Outside the test and check
# commands the command simply runs.
step() {
  local kind=$1 name=$2
  shift 2
  if [ "$stepwise" = no ]; then
    "$@"
    return
  fi
  step_number=$((step_number + 1))
  local slug started status=0 finished
  slug=$(echo "${name#the }" | tr 'A-Z ' 'a-z-' | tr -cd 'a-z0-9-')
  step_log="$logs/$(printf '%02d' "$step_number")-$slug.log"
  finished="$scratch/step-$step_number.done"
  echo "[$step_number/$step_count] $name ..."
  started=$(now)
  watch_step "$kind" "$step_log" "$started" "$finished" &
  watcher=$!
  "$@" >"$step_log" 2>&1 </dev/null || status=$?
  touch "$finished"
  wait "$watcher" 2>/dev/null || true
  watcher=""
  local tests="" total failing
  if [ "$kind" = ctest ]; then
    total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$step_log" | tail -n 1)
    failing=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$step_log" | tail -n 1)
    [ -z "$total" ] || tests=", $failing of $total tests failed"
  fi
  if [ $status -eq 0 ]; then
    echo "      passed in $(took "$started")${total:+ ($total tests)}; log: ${step_log#"$top"/}"
  else
    echo "      FAILED in $(took "$started") (exit status $status$tests);" \
      "log: ${step_log#"$top"/}"
    failure_tail "$kind" "$step_log"
  fi
  return $status
}
# A step that is not run, said where it would have been.
skip_step() {
  step_number=$((step_number + 1))
  echo "[$step_number/$step_count] $1: SKIPPED, $2"
}
# Another apt at work (an unattended upgrade, a package manager) is waited for, five minutes
# at most: for dpkg's lock apt waits itself, for the package lists' lock, which apt-get update
# does not wait for, the update is tried again.
install_packages() {
  local apt=("${sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get
             -o DPkg::Lock::Timeout=300)
  local log status
  log=$(mktemp)
  for _ in $(seq 60); do
    status=0
    "${apt[@]}" update 2>&1 | tee "$log" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$log"; then break; fi
    echo "Waiting for another apt to let go of the package lists"
    sleep 5
  done
  rm -f "$log"
  [ "$status" -eq 0 ] || return "$status"
  # On a fresh machine the lists were empty until now: the optional packages are known now.
  local named=("${extra[@]}")
  mapfile -t extra < <(offered)
  if [ ${#extra[@]} -gt 0 ] && [ "${extra[*]}" != "${named[*]}" ]; then
    echo "Installing as well: ${extra[*]}"
  fi
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" "${extra[@]}"
}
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
  echo "Installing: ${wanted[*]}"
  step plain "installing the missing packages" install_packages || exit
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
build_console() {
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAMRIN_BUILD_TESTS="$with_tests" -DTAMRIN_BUILD_BENCHMARKS="$with_tests" &&
    cmake --build "$build"
}
step plain "the build" build_console || exit

# Every C++ file as the repository's .clang-format has it, and every include within its
# layer.
format_check() {
  find "$top/src" "$top/tools" "$top/tests" "$top/bench" -name '*.cpp' -o -name '*.h' |
    xargs clang-format --dry-run -Werror || { echo "(clang-format -i FILE mends it)"; return 1; }
}
layer_check() {
  bash "$top/tools/check-layers.sh"
}

# Every check runs, a failed one named; the run ends with one line that counts them all, each
# test of a suite as one.
passed=0
failed=0
failures=()
check() {
  local name=$1
  shift
  local status=0
  step plain "$name" "$@" || status=$?
  if [ $status -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
}
# A suite counts its tests by the summary line in ctest's words that ends its log.
suite() {
  local kind=$1 name=$2
  shift 2
  local status=0 total failing
  step "$kind" "$name" "$@" || status=$?
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$step_log" | tail -n 1)
  failing=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$step_log" | tail -n 1)
  passed=$((passed + ${total:-0} - ${failing:-0}))
  failed=$((failed + ${failing:-0}))
  if [ $status -ne 0 ]; then
    failures+=("$name")
    [ "${failing:-0}" -gt 0 ] || failed=$((failed + 1))
  fi
}
summary() {
  echo "Each step's whole output is in ${logs#"$top"/}/; the run took $(took "$run_started")."
  for name in "${failures[@]}"; do echo "FAILED: $name"; done
  echo "$passed passed, $failed failed"
}
run_started=$(now)

case "$mode" in
  check)
    check "the format check" format_check
    check "the layer check" layer_check
    suite ctest "the test suite" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
    summary
    [ "$failed" -eq 0 ]
    ;;
  test)
    check "the format check" format_check
    check "the layer check" layer_check
    suite ctest "the test suite" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
    # A minute's soak against the virtual chip's flood, recorded, Reset every 10 s: fails when
    # bytes or samples are lost, the recording fails, or memory grows by more than 2 MiB
    # after the first 10 s. A probe still running five minutes on (some four times what it
    # takes) is stuck, and is stopped; its lines come as it writes them, for the progress.
    recordings=$(mktemp -d)
    probe=(timeout --verbose --kill-after=30 300 stdbuf -oL "$build/bench/line_rate_probe")
    check "the flood soak" "${probe[@]}" --flood 60 --idle 5 --reset-every 10 \
      --max-growth-kib 2048 --record "$recordings"
    # Half a minute more as operators run it, on a private Xvfb through the xcb platform,
    # recorded: the same limits, and the console's and the X server's CPU beside a bare Qt
    # program's.
    check "the soak on Xvfb" "${probe[@]}" --xcb --flood 30 --idle 5 \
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
    # count of the warnings it suppressed in system headers is left out, and so are the
    # commands run-clang-tidy echoes, so that a failed run's tail shows the finding.
    tidy() {
      local invocation='(\[ *[0-9]+/[0-9]+\]\[[0-9.]+s\] )?clang-tidy(-[0-9]+)? .*'
      run-clang-tidy -p "$build" -quiet -j "$(nproc)" "$top/(src|tools)/.*\.cpp\$" 2>&1 |
        { grep -v -E "^([0-9]+ warnings? generated\.|$invocation)\$" || true; }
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
    suite ctest "the sanitized suite" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$sanitized" --output-on-failure \
      -j "$(nproc)"
    # Seventy seconds of fuzzing from the kept corpora: 30 s the receive path, 10 s each the
    # readers of reports.csv and signal.edf, the repair of a header and the HRV analysis,
    # each from its own corpus. A crash or a broken invariant fails the run and leaves the input in build-fuzz/
    # to be kept as a case. A fuzzer still running five minutes on is stuck, and is stopped.
    fuzz="$top/build-fuzz"
    found=$(mktemp -d)
    fuzz_one() {
      local fuzzer=$1 seconds=$2 corpus=$3
      mkdir -p "$found/$fuzzer" &&
        timeout --verbose --kill-after=30 300 "$fuzz/$fuzzer" -max_total_time="$seconds" \
          -artifact_prefix="$fuzz/$fuzzer-" "$found/$fuzzer" "$top/tests/fuzz/$corpus"
    }
    fuzzing() {
      CXX=clang++ cmake -S "$top/tests/fuzz" -B "$fuzz" -G Ninja && cmake --build "$fuzz" &&
        fuzz_one receive_fuzzer 30 corpus && fuzz_one reports_csv_fuzzer 10 reports-csv &&
        fuzz_one edf_fuzzer 10 edf && fuzz_one repair_fuzzer 10 repair &&
        fuzz_one analysis_fuzzer 10 analysis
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
    # Without the build these have nothing to run on: skipped, said and not counted.
    if [ -n "$windows_failure" ]; then
      skip_step "clang-tidy of the Windows files" "$windows_failure"
      skip_step "the Windows tier" "$windows_failure"
    else
      check "clang-tidy of the Windows files" tidy_windows
      suite plain "the Windows tier" bash "$top/tests/windows/run-under-wine.sh" "$build" \
        "$windows/tree" "$qt_windows" "$(ls "$windows"/tamrin-*-windows-x86_64.zip | head -n 1)" \
        "$(ls "$windows"/tamrin-*-setup.exe | head -n 1)"
    fi
    summary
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
