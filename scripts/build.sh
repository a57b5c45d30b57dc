#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh <build-dir> [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
shift
# Paths below the checkout are hashed relative to it, so a second clone (CI's, or a fresh one)
# reuses what ccache compiled for the first.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
# Sources compiled with the precompiled Qt header are cached only when ccache may ignore the
# header's timestamps and predefined macros.
export CCACHE_SLOPPINESS=pch_defines,time_macros
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
# PELORIX_JOBS limits the compile jobs when several trees build on one machine.
cmake --build "$build_dir" -- -j"${PELORIX_JOBS:-$(nproc)}"
