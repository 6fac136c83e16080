#!/usr/bin/env bash
# Runs one libFuzzer target for a number of minutes from its seeds:
#   tools/run-fuzz.sh TARGET MINUTES [BUILD_DIR [LIBFUZZER_OPTION...]]
# BUILD_DIR (default build-fuzz) is configured as the CI's fuzz build when it
# is not yet (clang, ASan/UBSan, -DKOLO_BUILD_FUZZ=ON). The target and its
# seed program are built, the seeds written to a fresh corpus, and the target
# run on one core; the corpus, findings and log stay under
# BUILD_DIR/fuzz/runs/TARGET/. Exits non-zero when the target finds a fault.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET MINUTES [BUILD_DIR [LIBFUZZER_OPTION...]]" >&2
  exit 2
fi
target=$1
minutes=$2
build=${3:-build-fuzz}
shift $(($# < 3 ? $# : 3))
case $minutes in
  '' | *[!0-9]*) echo "$0: MINUTES must be a whole number" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DKOLO_SANITIZE=address,undefined -DKOLO_BUILD_FUZZ=ON -DKOLO_BUILD_TESTS=ON -DKOLO_WERROR=ON
fi

# The seed program: TARGET_seeds where there is one, else the family's
# (cmm_profile_fuzz: cmm_fuzz_seeds).
seeder=${target}_seeds
if ! ninja -C "$build" -t targets all | grep -q "^$seeder:"; then seeder=${target%%_*}_fuzz_seeds; fi
ninja -C "$build" -j4 "$target" "$seeder"

run=$build/fuzz/runs/$target
rm -rf "$run"
mkdir -p "$run/seeds" "$run/artifacts"
"$build/fuzz/$seeder" "$run/seeds"
corpus=$run/seeds/$target
mkdir -p "$corpus"
echo "$target: $(ls "$corpus" | wc -l) seeds, $minutes min; log in $run/log"

status=0
"$build/fuzz/$target" -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$run/artifacts/" "$@" "$corpus" > "$run/log" 2>&1 || status=$?

# The last progress line carries the coverage and the speed at the end.
grep -E '^#[0-9]+' "$run/log" | tail -n 1 || true
grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$run/log" || true
if [ -n "$(ls -A "$run/artifacts")" ]; then
  echo "$target found a fault (status $status); inputs in $run/artifacts/:"
  grep -E 'ERROR|SUMMARY|Test unit written' "$run/log" | head -n 20 || true
  [ "$status" -ne 0 ] || status=1
elif [ "$status" -ne 0 ]; then
  echo "$target stopped with status $status"
fi
exit "$status"
