#!/usr/bin/env bash
# A benchmark run where its resources are missing ends with a clear error, not a crash.
# Usage: missing_resources.sh <benchmark program> <text its output must show> [benchmark args]
set -uo pipefail
bench=$1
want=$2
shift 2
empty=$(mktemp -d -t coiltrek-noresources.XXXXXX)
trap 'rm -rf "$empty"' EXIT
out=$(COILTREK_RESOURCES_DIR="$empty" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bench" "$@" 2>&1)
status=$?
if [ $status -ge 128 ]; then
  echo "FAIL: $bench died of signal $((status - 128)) without its resources" >&2
  tail -n 20 <<<"$out" >&2
  exit 1
fi
grep -qF -- "$want" <<<"$out" || { echo "FAIL: $bench did not say \"$want\"" >&2; tail -n 20 <<<"$out" >&2; exit 1; }
echo "PASS: $bench, status $status: $(grep -F -- "$want" <<<"$out" | head -n1)"
