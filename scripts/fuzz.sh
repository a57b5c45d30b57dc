#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while:
#
#   scripts/fuzz.sh [seconds per target, default 15] [target ...]
#
# Every run starts from the target's seeds: files of tests/fixtures and tests/fuzz/corpus/<target>
# (hand-made seeds and every crash found so far, kept as regression cases), and grows a working
# corpus under build-fuzz/corpus. A crash, a leak or a broken property fails the script; the
# input that caused it is left in build-fuzz/artifacts/<target>/. A long run for a release:
#   PELORIX_FUZZ_JOBS=2 nice -n 19 scripts/fuzz.sh 3600
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
max_len=${PELORIX_FUZZ_MAX_LEN:-16384}
jobs=${PELORIX_FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
tree=build-fuzz
# Targets whose parsers read files write each input to a scratch folder; in memory, the fsync of
# a settings save costs nothing and a run tries many more inputs. A target that crashes leaves
# its folder behind, so the whole scratch space goes when the script ends.
scratch_base=${TMPDIR:-/tmp}
if [[ -d /dev/shm && -w /dev/shm ]]; then scratch_base=/dev/shm; fi
TMPDIR=$(mktemp -d "$scratch_base/pelorix-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# Fixture files each target starts from, besides its own folder under tests/fuzz/corpus.
declare -A fixture_seeds=(
  [proc_stat]="tests/fixtures/proc/*/stat tests/fixtures/proc/*/loadavg"
  [process_stat]="tests/fixtures/proc/*/[0-9]*/stat"
  [process_io]="tests/fixtures/proc/*/[0-9]*/io"
  [meminfo]="tests/fixtures/proc/*/meminfo"
  [memory_pressure]="tests/fixtures/proc/*/pressure/memory tests/fixtures/sys/*/devices/virtual/block/*/mm_stat"
  [mountinfo]="tests/fixtures/proc/*/self/mountinfo"
  [diskstats]="tests/fixtures/proc/*/diskstats"
  [rtnetlink_link_dump]="tests/fixtures/netlink/*/*.bin"
  [fan_control_state_file]="tests/fixtures/fan-control/*.json"
  [world_clock_records]="tests/fixtures/world-clocks/*.json"
  [location_database]="tests/fixtures/world-clocks/*.xml"
)

export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELORIX_FUZZ=ON \
  -DPELORIX_BUILD_TESTS=OFF -DPELORIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$tree" --target pelorix_fuzzers -- -j"$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for binary in "$tree"/fuzz/*; do targets+=("$(basename "$binary")"); done
fi

run_target() {
  local name=$1
  local seeds=$tree/seeds/$name corpus=$tree/corpus/$name artifacts=$tree/artifacts/$name/
  rm -rf "$seeds" "$artifacts"
  mkdir -p "$seeds" "$corpus" "$artifacts" "$tree/logs"
  local pattern file
  for pattern in ${fixture_seeds[$name]:-}; do
    for file in $pattern; do
      cp "$file" "$seeds/$(echo "${file#tests/fixtures/}" | tr / _)"
    done
  done
  local log=$tree/logs/$name.log
  # Every seed and regression case once, whole: fuzzing below cuts inputs to max_len, and a case
  # such as a deeply nested file only shows its fault at full length.
  local cases=("$seeds"/* "tests/fuzz/corpus/$name"/*)
  if ((${#cases[@]} > 0)) && ! "$tree/fuzz/$name" -timeout=30 -artifact_prefix="$artifacts" "${cases[@]}" >"$log.replay" 2>&1; then
    echo "FAILED  $name: a seed or regression case (log: $log.replay)"
    grep -a -v '^#\|^INFO' "$log.replay" | tail -40
    return 1
  fi
  local options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="$artifacts")
  [[ -f tests/fuzz/dictionaries/$name.dict ]] && options+=(-dict="tests/fuzz/dictionaries/$name.dict")
  local corpora=("$corpus" "$seeds")
  [[ -d tests/fuzz/corpus/$name ]] && corpora+=("tests/fuzz/corpus/$name")
  if "$tree/fuzz/$name" "${options[@]}" "${corpora[@]}" >"$log" 2>&1; then
    echo "ok      $name: $(grep -a -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs," \
         "$(grep -a -o 'cov: [0-9]*' "$log" | tail -1)"
  else
    echo "FAILED  $name (log: $log, input: $artifacts)"
    grep -a -v '^#\|^INFO' "$log" | tail -40
    return 1
  fi
}

echo "== fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
failed=0
running=0
for name in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
