#!/usr/bin/env bash
# scripts/test, scripts/setup and scripts/run on a pretend Mac: uname says Darwin and stand-ins for
# clang++, c++, brew, cmake, ctest, sysctl, npm, plutil, codesign, node, open, xcodebuild and
# lsregister record what they are asked. Checks which
# stages run with which settings, that the bundle is checked and the launch smoke test started, that
# the Linux-only stages are skipped and named, that a Homebrew off PATH is found and its tools used,
# and that failures are reported. Runs with BASH_COMPAT=32, the nearest this machine comes to the
# bash 3.2 of macOS.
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
# FAKE_LICENCE_OPEN: Xcode is there but its licence not yet accepted, so its tools print the notice.
licence_notice='You have not agreed to the Xcode license agreements. Please run sudo xcodebuild -license from within a Terminal window to review and agree to the Xcode and Apple SDKs license.'
stub clang++ 'if [ -n "${FAKE_LICENCE_OPEN:-}" ]; then echo "'"$licence_notice"'" >&2; exit 69; fi
echo "Apple clang version ${FAKE_CLANG_MAJOR:-15}.0.0 (clang-1500.3.9.4)"'
stub xcodebuild 'if [ -n "${FAKE_LICENCE_OPEN:-}" ]; then echo "'"$licence_notice"'"; exit 1; fi; exit 0'
# The pretend compiler links ThreadSanitizer but has no libFuzzer; fuzz-c++ (chosen with CXX) has it.
stub c++ 'case " $* " in *" -fsanitize=fuzzer "*) exit 1 ;; esac; exit 0'
stub fuzz-c++ 'echo "fuzz-c++ $*" >>"$CALLS"; exit 0'
stub open 'echo "open $*" >>"$CALLS"'
stub lsregister 'echo "lsregister $*" >>"$CALLS"'
# brew answers --prefix with the folder above its own.
brew_body='echo "brew $*" >>"$CALLS"; case $1 in --prefix) (cd "$(dirname "$0")/.." && pwd) ;; esac; exit 0'
cmake_body='echo "cmake $*" >>"$CALLS"'
ctest_body='echo "ctest CHROMIUM=${CHROMIUM:-} $*" >>"$CALLS"; case " $* " in *" ${FAKE_FAILING_DIR:-none} "*) exit 8 ;; esac; exit 0'
stub brew "$brew_body"
stub npm 'echo "npm $*" >>"$CALLS"'
stub cmake "$cmake_body"
stub ctest "$ctest_body"
stub chrome 'exit 0'
stub plutil 'echo "plutil $*" >>"$CALLS"; case " $* " in *" ${FAKE_BAD_PLIST:-none}/"*) exit 1 ;; esac; exit 0'
stub codesign 'echo "codesign $*" >>"$CALLS"'
stub node 'echo "node $*" >>"$CALLS"; exit ${FAKE_SMOKE_STATUS:-0}'

# A second pretend Mac whose Homebrew is off PATH, in a place of its own: cmake and ctest come only
# with Homebrew, and the ones on PATH say that they were used instead.
bare=$work/bare
brewed=$work/homebrew/bin
mkdir -p "$bare" "$brewed"
for tool in uname sysctl clang++ xcodebuild c++ npm chrome plutil codesign node open; do cp "$bin/$tool" "$bare/$tool"; done
printf '#!/bin/sh\n%s\n' "$brew_body" >"$brewed/brew"
printf '#!/bin/sh\n%s\n' "$cmake_body" >"$brewed/cmake"
printf '#!/bin/sh\n%s\n' "$ctest_body" >"$brewed/ctest"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s not from Homebrew" >>"$CALLS"; exit 97\n' "$tool" >"$bare/$tool"
done
chmod +x "$bare"/* "$brewed"/*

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
  script=test run_script "$@"
}
run_script() {  # as run, for scripts/$script
  local out=$1; shift
  local env=() first=$bin
  while [[ $1 != -- ]]; do
    # FIRST_ON_PATH=DIR: the pretend Mac's tools come from DIR instead.
    case $1 in FIRST_ON_PATH=*) first=${1#FIRST_ON_PATH=} ;; *) env+=("$1") ;; esac
    shift
  done
  shift
  : >"$log"
  set +e
  env PATH="$first:$PATH" CALLS="$log" CHROMIUM="$bin/chrome" BASH_COMPAT=32 \
    TV_HOMEBREW_PLACES="$work/nowhere/brew $brewed/brew" TV_LSREGISTER="$bin/lsregister" ${env[@]+"${env[@]}"} \
    bash "$repo/scripts/$script" "$@" >"$out" 2>&1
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
check "tsan is not skipped" lacks "$work/all.out" "--- skipped: tsan"
check "the setup ran its Homebrew check" contains "$log" "brew list --formula cmake"
check "the setup installed the page-script packages" contains "$log" "npm ci"
check "the bundle's property list is linted" contains "$log" "plutil -lint build/mac/src/viewer/mac/Tarvelinde Viewer.app/Contents/Info.plist"
check "its signature is verified" contains "$log" "codesign --verify --strict --deep --verbose=1 build/mac/src/viewer/mac/Tarvelinde Viewer.app"
check "the launch build is a test build for the stand-in" contains "$log" "cmake -S . -B build/mac-launch -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_TESTS=OFF -DTV_TEST_TLS=ON -DTV_PORTAL_ORIGIN=https://127.0.0.1:47443"
launch_bundle="build/mac-launch/src/viewer/mac/Tarvelinde Viewer (Test).app"
check "its bundle, the test one, is checked too" contains "$log" "codesign --verify --strict --deep --verbose=1 $launch_bundle"
check "the launch smoke test runs" contains "$log" "node tests/macos/launch_smoke.mjs $launch_bundle 47443"
check "the test bundle is unregistered after it" contains "$log" "lsregister -u $launch_bundle"
check "the smoke test ran before that" test "$(grep -n -F -e "node tests/macos" -e "lsregister -u" "$log" | cut -d: -f2 | cut -c1-4 | tr -d '\n')" = "nodelsre"
check "what ran is named" contains "$work/all.out" "ran on this Mac:"
for ran in "gcc: the unit suites" "gcc: the bundle's property list" "tsan: " "launch: the test bundle"; do
  check "ran: $ran" contains "$work/all.out" "  $ran"
done
check "fuzz did not run" lacks "$work/all.out" "  fuzz: each"
check "the end names passed and skipped stages apart" contains "$work/all.out" "all test stages passed on macOS: gcc tsan launch (skipped: clang fuzz)"

# The fuzz stage asks the compiler the build will use (CXX), not c++.
run "$work/fuzz.out" CXX=fuzz-c++ -- fuzz
check "a CXX with libFuzzer runs the fuzz stage (status $status)" test "$status" -eq 0
check "the probe asked CXX" contains "$log" "fuzz-c++ -fsanitize=fuzzer"
check "and the fuzz build was made" contains "$log" "-B build/mac-fuzz -G Ninja"
check "and it passed, not skipped" contains "$work/fuzz.out" "all test stages passed on macOS: fuzz"

# Homebrew off PATH: found in its place, and its cmake and ctest used for everything after setup.
run "$work/brewed.out" FIRST_ON_PATH="$bare" -- gcc
check "a Homebrew off PATH passes (status $status)" test "$status" -eq 0
check "its brew was asked" contains "$log" "brew list --formula cmake"
check "its cmake built" contains "$log" "cmake -S . -B build/mac -G Ninja"
check "no other cmake or ctest ran" lacks "$log" "not from Homebrew"

# No Homebrew at all: setup says where it looked.
run "$work/nobrew.out" FIRST_ON_PATH="$bare" TV_HOMEBREW_PLACES="$work/nowhere/brew" -- gcc
check "no Homebrew stops the run (status $status)" test "$status" -ne 0
check "naming where it looked" contains "$work/nobrew.out" "none on PATH, in /opt/homebrew or in /usr/local"

# A bundle that fails its check, and a launch smoke test that fails, fail the run and are named.
run "$work/badbundle.out" FAKE_BAD_PLIST=build/mac -- gcc
check "a bad bundle fails the run (status $status)" test "$status" -eq 1
check "and is named" contains "$work/badbundle.out" "FAILED: bundle"
run "$work/badlaunch.out" FAKE_SMOKE_STATUS=1 -- launch
check "a failing launch fails the run (status $status)" test "$status" -eq 1
check "and is named" contains "$work/badlaunch.out" "FAILED: launch"
check "the test bundle is unregistered all the same" contains "$log" "lsregister -u $launch_bundle"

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

# An Xcode whose licence is not yet accepted is named with the command that accepts it.
run "$work/licence.out" FAKE_LICENCE_OPEN=1 -- gcc
check "an open Xcode licence stops the run (status $status)" test "$status" -ne 0
check "naming the fix" contains "$work/licence.out" "sudo xcodebuild -license"
check "not as a missing Xcode" lacks "$work/licence.out" "no Apple clang found"

# scripts/run with Homebrew only in its Apple-silicon place and off PATH: it finds it, builds the
# product (never a test build kept in the cache) and opens the bundle.
script=run run_script "$work/run.out" FIRST_ON_PATH="$bare" TV_HOMEBREW_PLACES="$brewed/brew $work/nowhere/brew" \
  -- tarvelinde-viewer:demo
check "scripts/run on a Mac passes (status $status)" test "$status" -eq 0
check "with Homebrew's cmake" lacks "$log" "not from Homebrew"
check "configuring the product" contains "$log" "cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=OFF -DTV_TEST_TLS=OFF"
check "building it" contains "$log" "cmake --build build/app"
check "and opening it with the link" contains "$log" "open build/app/src/viewer/mac/Tarvelinde Viewer.app --args tarvelinde-viewer:demo"

if [[ $failures -ne 0 ]]; then
  echo "--- last output:"; cat "$work/old.out"
  exit 1
fi
echo "scripts/test, scripts/setup and scripts/run behave on a pretend Mac"
