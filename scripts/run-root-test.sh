#!/usr/bin/env bash
# Runs a test program whose tests need root: the fan-control helper's daemon and its clients.
# The helper serves only a program that could pass as installed (a root-owned file in folders
# only root may change), so as root the test program is first copied into a fresh root-owned
# folder under /run, as an installation would place it, and run from there: a checkout under
# /tmp or a home folder then runs every test. As root a skipped test fails the run, so a test
# that needs root cannot pass by skipping; without root the tests skip and say why.
#   Usage: scripts/run-root-test.sh TEST-PROGRAM [ARGUMENTS...]
set -euo pipefail
program=$1
shift
((EUID == 0)) || exec "$program" "$@"

folder=$(mktemp -d /run/pelorix-installed-test.XXXXXX)
trap 'rm -rf "$folder"' EXIT
chmod 0755 "$folder"
installed=$folder/$(basename "$program")
install -m 0755 -o root -g root "$program" "$installed"

log=$folder/output
status=0
"$installed" "$@" 2>&1 | tee "$log" || status=$?
((status == 0)) || exit "$status"
if grep -q '^\[  SKIPPED \]' "$log"; then
  echo "run-root-test: tests that need root were skipped while running as root; they must run here" >&2
  exit 1
fi
