#!/usr/bin/env bash
# Runs one fuzz target of a fuzz build (QV_FUZZ=ON) over a scratch copy of its
# seed corpus, so a run never changes the repository. Fails when the target
# crashes, leaks, hangs or finds a broken round trip; the input that did it is
# kept in <fuzz build>/found/<target>/.
#   tests/fuzz/run.sh <fuzz build dir> <target> [seconds] [more libFuzzer options]
# e.g. tests/fuzz/run.sh build/fuzz board 5
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: $0 <fuzz build dir> <target> [seconds] [libFuzzer options]" >&2; exit 2; }
build=$(cd "$1" && pwd)
name=$2
seconds=${3:-5}
shift $(( $# < 3 ? $# : 3 ))
here=$(cd "$(dirname "$0")" && pwd)
bin=$build/tests/fuzz/fuzz_$name
[[ -x $bin ]] || { echo "no $bin: configure with -DQV_FUZZ=ON (see README) and build it" >&2; exit 1; }

# Scratch files of the targets go to memory when it can hold them.
base=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
work=$(mktemp -d "$base/qv-fuzz-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/found"
cp "$here/corpus/$name"/* "$work/corpus/"

# stdout carries the program's log lines only (-close_fd_mask=1 drops it);
# libFuzzer reports on stderr.
# Inputs up to 1 MiB (kMaxFuzzInput in FuzzSupport.h).
if TMPDIR=$work "$bin" -max_total_time="$seconds" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
       -print_final_stats=1 -artifact_prefix="$work/found/" "$@" "$work/corpus" >"$work/log" 2>&1; then
  echo "fuzz_$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/log" || echo done)"
  exit 0
fi
tail -n 80 "$work/log"
mkdir -p "$build/found/$name"
cp "$work/found"/* "$build/found/$name/" 2>/dev/null || true
echo "fuzz_$name failed; reproduce with: $bin $build/found/$name/<file>" >&2
exit 1
