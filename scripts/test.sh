#!/usr/bin/env bash
# Installs what is missing, checks that the sources depend downward only
# (cmake/DependencyLayers.cmake), then builds and runs every test twice: a plain build, and one under
# AddressSanitizer and UndefinedBehaviorSanitizer; in between, runs the built program under a
# virtual screen, once as a user (scripts/smoke-test.sh) and once as a screen reader reads it
# (scripts/accessibility-test.sh), once on native Wayland compositors in a virtual screen
# (scripts/wayland-smoke-test.sh), and once more built for telemetry against a loopback server
# (scripts/telemetry-quit-test.sh). Last, every parser of outside input is fuzzed briefly
# (scripts/fuzz.sh), so an input that crashes one fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== the sources depend downward only"
cmake -P cmake/DependencyLayers.cmake

echo "== plain build"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the program, as a user runs it"
scripts/smoke-test.sh build/bin/pelorix
scripts/wayland-smoke-test.sh build/bin/pelorix

echo "== the program, as a screen reader reads it"
scripts/accessibility-test.sh build/bin/pelorix

echo "== a build configured for telemetry sends its last events when it quits"
scripts/build.sh build-telemetry -C cmake/TelemetryLoopback.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELORIX_BUILD_TESTS=OFF -DPELORIX_BUILD_BENCHMARKS=OFF
scripts/telemetry-quit-test.sh build-telemetry/bin/pelorix

echo "== sanitizer build"
scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPELORIX_SANITIZE=ON -DPELORIX_BUILD_BENCHMARKS=OFF
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

echo "== fuzzing the parsers of outside input"
scripts/fuzz.sh
