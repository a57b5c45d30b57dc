#!/usr/bin/env bash
# Runs one GoogleTest program for ctest, and fails it when a test was skipped without a cause
# this machine really has: scripts/check-skips.py reads GoogleTest's own report and checks each
# skip's stated need (root, a capability, a namespace, a program, ...) against this process.
#   Usage: scripts/run-test.sh [--installed] TEST-PROGRAM [ARGUMENTS...]
# --installed is for the programs whose tests talk to the fan-control helper, which serves only a
# program that could pass as installed (a root-owned file in folders only root may change): as
# root such a program is first copied into a fresh root-owned folder under /run, as an
# installation would place it, and run from there, so a checkout under /tmp or a home folder
# runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
installed=0
if [[ ${1:-} == --installed ]]; then
  installed=1
  shift
fi
program=$1
shift

if ((installed && EUID == 0)); then
  folder=$(mktemp -d /run/pelorix-installed-test.XXXXXX)
  chmod 0755 "$folder"
  install -m 0755 -o root -g root "$program" "$folder/$(basename "$program")"
  program=$folder/$(basename "$program")
else
  folder=$(mktemp -d "${TMPDIR:-/tmp}/pelorix-test-report.XXXXXX")
fi
trap 'rm -rf "$folder"' EXIT

report=$folder/report.xml
status=0
"$program" "$@" --gtest_output="xml:$report" || status=$?
((status == 0)) || exit "$status"
python3 "$here/check-skips.py" "$report"
