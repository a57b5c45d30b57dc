#!/usr/bin/env bash
# Installs what is missing, builds Pelorix and runs it (under Xvfb where there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIX_BUILD_TESTS=OFF -DPELORIX_BUILD_BENCHMARKS=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/pelorix "$@"
fi
exec build/bin/pelorix "$@"
