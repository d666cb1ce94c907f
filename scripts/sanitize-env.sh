# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/test --sanitize and scripts/fuzz, after `root` is set: the build directory
# and CMake options of the Clang build with AddressSanitizer and UndefinedBehaviorSanitizer, and
# the options under which any report fails the run that made it. Options already set in the
# environment win.
build="${KVT_BUILD_DIR:-$root/build-sanitize}"
config=(-DKVT_SANITIZE=ON)
export CC=clang CXX=clang++
export ASAN_OPTIONS="halt_on_error=1:print_stacktrace=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
