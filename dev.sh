#!/usr/bin/env bash
# Developer entry point: installs the toolchains, builds the native and Windows configurations
# and runs every test suite.
#   ./dev.sh test        install what is missing, build everything, run all tests
#   ./dev.sh test native only the Linux build under AddressSanitizer and its tests: the quick loop
#   ./dev.sh install     only install the packages
#   ./dev.sh bench       build and run the benchmarks
#   ./dev.sh fuzz [seconds] [target...]
#                        build the libFuzzer targets with clang and run each for a bounded time
#                        (default 60 s each); fails when any found a crash
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=$(nproc)

native_packages=(cmake g++ make zlib1g-dev libcurl4-openssl-dev googletest libgtest-dev
                 libbenchmark-dev python3 openssl curl zip unzip xdelta3 time)
windows_packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 wine32:i386)
fuzz_packages=(clang libclang-rt-14-dev)  # only the fuzz command needs them

# The two Windows builds: folder, toolchain file, Wine loader.
win32_build=(build/windows "$ROOT/cmake/toolchain-mingw-i686.cmake" /usr/lib/wine/wine)
win64_build=(build/windows64 "$ROOT/cmake/toolchain-mingw-x86_64.cmake" /usr/lib/wine/wine64)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

install_packages() {  # packages...
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if [[ " $* " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  # shellcheck disable=SC2086
  "${as_root[@]}" apt-get install -y -q --no-install-recommends $missing
}

configure_and_build() {  # folder, cmake arguments...
  local folder=$1
  shift
  cmake -S "$ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$folder" -j "$JOBS" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
}

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install offers

# Some machines of our kind cannot run 32-bit x86 code at all ("Exec format error"), so 32-bit
# Wine cannot start there. VU_NO_32BIT=1 behaves as on such a machine. Prints the probe's line.
runs_32bit_code() {
  if [ "${VU_NO_32BIT:-0}" = 1 ]; then
    echo "32-bit probe: skipped, VU_NO_32BIT=1 treats this machine as one without 32-bit support"
    return 1
  fi
  local answer
  if answer=$(/lib/ld-linux.so.2 --version 2>&1 | head -n 1); then
    echo "32-bit probe: /lib/ld-linux.so.2 --version: $answer"
    return 0
  fi
  echo "32-bit probe: /lib/ld-linux.so.2 --version failed: ${answer:-no output}"
  return 1
}

# Each Windows build has its Wine prefix in its build folder, made once before tests run in
# parallel so that they do not race to make it.
prepare_wine() {  # folder, loader
  local prefix=$ROOT/$1/wineprefix
  [ -f "$prefix/system.reg" ] || WINEPREFIX=$prefix "$2" wineboot -i >/dev/null 2>&1 || true
}

stop_wine() {  # folder
  WINEPREFIX=$ROOT/$1/wineprefix wineserver -k 2>/dev/null || true
}

# The suites whose threads meet: the job driver with the dispatcher, the library driven by the
# test host, the process-wide paths and the transfer worker.
tsan_suites_targets="job_tests integration_tests host_tests transfer_tests"
tsan_suites_pattern='^(job|integration|host|transfer)(-|$)'

run_native_tests() {
  echo "== native tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/native-sanitize --output-on-failure -j "$JOBS"
}

run_tests() {
  local status=0 probe
  configure_and_build build/native-sanitize -DVU_SANITIZE=ON
  if [ "${1:-}" = native ]; then
    run_native_tests
    return
  fi
  configure_and_build "${win64_build[0]}" -DCMAKE_TOOLCHAIN_FILE="${win64_build[1]}"
  configure_and_build "${win32_build[0]}" -DCMAKE_TOOLCHAIN_FILE="${win32_build[1]}"
  BUILD_TARGETS="$tsan_suites_targets" configure_and_build build/native-tsan -DVU_SANITIZE_THREAD=ON

  run_native_tests || status=1

  echo "== native concurrency tests (ThreadSanitizer)"
  TSAN_OPTIONS=halt_on_error=1 \
    ctest --test-dir build/native-tsan --output-on-failure -j "$JOBS" -R "$tsan_suites_pattern" || status=1

  # A run in which no test ran, or one hung in Wine, fails.
  local windows_ctest=(ctest --output-on-failure -j "$JOBS" --no-tests=error --timeout 900)

  echo "== 64-bit Windows build: tests under 64-bit Wine"
  prepare_wine "${win64_build[0]}" "${win64_build[2]}"
  "${windows_ctest[@]}" --test-dir "${win64_build[0]}" || status=1
  stop_wine "${win64_build[0]}"

  if probe=$(runs_32bit_code); then
    echo "== 32-bit Windows build (the product): tests under 32-bit Wine; $probe"
    prepare_wine "${win32_build[0]}" "${win32_build[2]}"
    "${windows_ctest[@]}" --test-dir "${win32_build[0]}" || status=1
    stop_wine "${win32_build[0]}"
  else
    local suites
    suites=$(ctest --test-dir "${win32_build[0]}" -N -L wine | sed -n 's/^ *Test *#[0-9]*: //p' |
             grep -v -E '^(test_server_|zip_archives_make$|patch_fixtures$)' | tr '\n' ' ')
    echo "== 32-bit Windows build (the product): checked without running it. This machine cannot" \
         "run 32-bit x86 code ($probe), so these suites of the 32-bit build were not run: $suites"
    "${windows_ctest[@]}" --test-dir "${win32_build[0]}" -L static || status=1
  fi
  return $status
}

# The Windows benchmarks of one build, under its Wine loader: folder, toolchain file, loader,
# the build's name, the test server's folder, curl's time from the Linux run (the Windows
# download benchmark cannot start the Linux curl).
run_windows_benchmarks() {
  local folder=$1-release loader=$3 name=$4 server_dir=$5 curl_seconds=$6
  BUILD_TARGETS="ini_bench http_bench download_bench" configure_and_build "$folder" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$2"
  prepare_wine "$folder" "$loader"
  local port_file="Z:${server_dir//\//\\}\\port" bench
  for bench in "$folder"/bench/*_bench.exe; do
    echo "== $bench ($name under Wine)"
    case $bench in
      *http_bench.exe) WINEPREFIX=$ROOT/$folder/wineprefix "$loader" "$bench" "$port_file" ;;
      *download_bench.exe)
        WINEPREFIX=$ROOT/$folder/wineprefix "$loader" "$bench" "$port_file" ${curl_seconds:+"$curl_seconds"} ;;
      *) WINEPREFIX=$ROOT/$folder/wineprefix "$loader" "$bench" ;;
    esac
  done
  stop_wine "$folder"
}

run_benchmarks() {
  BUILD_TARGETS="md5_bench ini_bench http_bench analysis_bench download_bench unzip_bench patch_bench" \
    configure_and_build build/native-release -DCMAKE_BUILD_TYPE=Release
  local server_dir=$ROOT/build/bench-server
  python3 tests/server/launch.py start --dir "$server_dir"
  local bench curl_seconds=
  for bench in build/native-release/bench/*_bench; do
    echo "== $bench (Linux)"
    case $bench in
      *http_bench) "$bench" "$server_dir/port" ;;
      *download_bench)
        "$bench" "$server_dir/port" | tee "$server_dir/download_bench.txt"
        curl_seconds=$(sed -n 's/^  curl: \([0-9.]*\) s.*/\1/p' "$server_dir/download_bench.txt") ;;
      *) "$bench" ;;
    esac
  done
  echo "== curl, the same body, for comparison (Linux)"
  curl -s -o /dev/null -w '  %{time_total} s  (%{speed_download} bytes/s)\n' \
    "http://127.0.0.1:$(head -n1 "$server_dir/port")/_gen/268435456/bench"
  local probe
  if probe=$(runs_32bit_code); then
    echo "== Windows benchmarks: the 32-bit and the 64-bit build; $probe"
    run_windows_benchmarks "${win32_build[@]}" "32-bit Windows build" "$server_dir" "$curl_seconds"
  else
    echo "== Windows benchmarks: the 64-bit build only; the 32-bit build cannot run here ($probe)"
  fi
  run_windows_benchmarks "${win64_build[@]}" "64-bit Windows build" "$server_dir" "$curl_seconds"
  python3 tests/server/launch.py stop --dir "$server_dir"
}

# The fuzz targets of fuzz/, each run for the given seconds in one process. A target reads its
# seeds from fuzz/<target>/corpus/ and keeps the inputs it finds in build/fuzz/corpus/<target>/,
# so the tree holds seeds only; a crash input lands in build/fuzz/crashes/<target>/.
run_fuzzers() {  # seconds, targets...
  local seconds=${1:-60}
  shift || true
  BUILD_TARGETS=fuzzers configure_and_build build/fuzz -DVU_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  local targets=("$@") target status=0 seeds
  if [ ${#targets[@]} -eq 0 ]; then
    for seeds in fuzz/*/corpus; do targets+=("$(basename "$(dirname "$seeds")")"); done
  fi
  for target in "${targets[@]}"; do
    local corpus=build/fuzz/corpus/$target crashes=build/fuzz/crashes/$target log=build/fuzz/logs/$target.log
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    local started=$SECONDS outcome
    if "build/fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
         -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "fuzz/$target/corpus" >"$log" 2>&1; then
      outcome="no crash"
    else
      outcome="CRASH: $(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1) (log: $log)"
      status=1
    fi
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$target: ${runs:-?} runs in $((SECONDS - started)) s, $outcome"
  done
  return $status
}

case "${1:-}" in
  install) install_packages "${native_packages[@]}" "${windows_packages[@]}" ;;
  test) install_packages "${native_packages[@]}" "${windows_packages[@]}"; run_tests "${2:-}" ;;
  bench) install_packages "${native_packages[@]}" "${windows_packages[@]}"; run_benchmarks ;;
  fuzz) install_packages "${native_packages[@]}" "${fuzz_packages[@]}"; shift; run_fuzzers "$@" ;;
  *) echo "usage: $0 test [native]|install|bench|fuzz [seconds] [target...]" >&2; exit 2 ;;
esac
