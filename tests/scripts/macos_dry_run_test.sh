#!/usr/bin/env bash
# scripts/test and scripts/setup on a pretend Mac: uname says Darwin and stand-ins for clang++, c++,
# brew, cmake, ctest, sysctl and npm record what they are asked. Checks which stages run with which
# settings, that the Linux-only stages are skipped and named, and that failures are reported. Runs
# with BASH_COMPAT=32, the nearest this machine comes to the bash 3.2 of macOS.
# Usage: macos_dry_run_test.sh REPOSITORY
set -eu
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"
log=$work/calls.log

stub() {  # name, body
  printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stub uname 'echo Darwin'
stub sysctl 'echo 4'
stub clang++ 'echo "Apple clang version ${FAKE_CLANG_MAJOR:-15}.0.0 (clang-1500.3.9.4)"'
# The pretend compiler links ThreadSanitizer but has no libFuzzer.
stub c++ 'case " $* " in *" -fsanitize=fuzzer "*) exit 1 ;; esac; exit 0'
stub brew 'echo "brew $*" >>"$CALLS"; case $1 in list) exit 0 ;; esac; exit 0'
stub npm 'echo "npm $*" >>"$CALLS"'
stub cmake 'echo "cmake $*" >>"$CALLS"'
stub ctest 'echo "ctest CHROMIUM=${CHROMIUM:-} $*" >>"$CALLS"; case " $* " in *" ${FAKE_FAILING_DIR:-none} "*) exit 8 ;; esac; exit 0'
stub chrome 'exit 0'

failures=0
check() {  # description, command...
  local what=$1; shift
  if ! "$@"; then
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}
contains() { grep -F -q -- "$2" "$1"; }
lacks() { ! grep -F -q -- "$2" "$1"; }

run() {  # output file, environment assignments..., -- script arguments...
  local out=$1; shift
  local env=()
  while [[ $1 != -- ]]; do env+=("$1"); shift; done
  shift
  : >"$log"
  set +e
  env PATH="$bin:$PATH" CALLS="$log" CHROMIUM="$bin/chrome" BASH_COMPAT=32 ${env[@]+"${env[@]}"} \
    bash "$repo/scripts/test" "$@" >"$out" 2>&1
  status=$?
  set -e
}

# Every stage.
run "$work/all.out" --
check "all stages pass (status $status)" test "$status" -eq 0
check "the gcc stage runs on macOS" contains "$work/all.out" "=== gcc (macOS)"
check "AppleClang with ASan and UBSan" contains "$log" "cmake -S . -B build/mac -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_SANITIZE=address,undefined"
check "the system compiler, not g++" lacks "$log" "CMAKE_CXX_COMPILER"
check "no clang-16 on a Mac" lacks "$log" "clang++-16"
check "the page-script tests get the browser" contains "$log" "ctest CHROMIUM=$bin/chrome --test-dir build/mac --output-on-failure -j 4"
check "ThreadSanitizer where the compiler has it" contains "$log" "-B build/mac-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_SANITIZE=thread"
check "no fuzz build without libFuzzer" lacks "$log" "build/mac-fuzz"
check "the skipped stages are named" contains "$work/all.out" "skipped on this Mac:"
for skipped in "simulated macOS:" "clang:" "fuzz:"; do
  check "skipped: $skipped" contains "$work/all.out" "  $skipped"
done
check "tsan is not skipped" lacks "$work/all.out" "  tsan:"
check "the setup ran its Homebrew check" contains "$log" "brew list --formula cmake"
check "the setup installed the page-script packages" contains "$log" "npm ci"
check "the end says so" contains "$work/all.out" "all test stages passed on macOS: gcc tsan clang fuzz"

# One stage that needs Linux only: nothing is built.
run "$work/clang.out" -- clang
check "a skipped stage alone passes" test "$status" -eq 0
check "nothing built for it" lacks "$log" "cmake -S"
check "and it is named" contains "$work/clang.out" "  clang: "

# A failing suite fails the run and is named.
run "$work/failing.out" FAKE_FAILING_DIR=build/mac -- gcc
check "a failing suite fails the run (status $status)" test "$status" -eq 1
check "and is named" contains "$work/failing.out" "FAILED: gcc"

# Setup refuses an Apple clang older than Xcode 15's.
run "$work/old.out" FAKE_CLANG_MAJOR=14 -- gcc
check "an old Xcode stops the run (status $status)" test "$status" -ne 0
check "naming Xcode 15" contains "$work/old.out" "Xcode 15 or later is needed for <expected>"
check "before anything is built" lacks "$log" "cmake -S"

if [[ $failures -ne 0 ]]; then
  echo "--- last output:"; cat "$work/old.out"
  exit 1
fi
echo "scripts/test and scripts/setup behave on a pretend Mac"
