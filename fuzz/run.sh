#!/usr/bin/env bash
# Builds the libFuzzer targets through CMake with clang (build/fuzz), replays
# every corpus and reproducer, then fuzzes each target for a fixed number of
# runs from its corpus. New inputs go to build/fuzz/new-<target>, never into
# the corpus folders.
#   fuzz/run.sh                 -> replay, then RV_FUZZ_RUNS (default 5000) runs a target,
#                                  at most 30 seconds each
#   fuzz/run.sh ntx 600         -> ten minutes of fuzzing the index files only
#   fuzz/run.sh dbf 3600 -jobs=3 -workers=3
#                               -> further arguments go to libFuzzer (here an
#                                  hour on three cores, one log per job)
# Crash reproducers are written to build/fuzz/crash-<target>-*.
# The targets write their work files in a folder of their own under /dev/shm
# (RV_FUZZ_WORK names another parent folder), so the engine's flushes cost
# no disk wait.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/fuzz"
cmake -S "$top" -B "$out" -G Ninja -DRV_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" >/dev/null
corpus_of() {
    case "$1" in
        dbf) echo "$top/fuzz/corpus 8192" ;;
        ntx) echo "$top/fuzz/corpus_ntx 16384" ;;
        key) echo "$top/fuzz/corpus_key 256" ;;
        *) echo "unknown target $1" >&2; exit 2 ;;
    esac
}
fuzz_one() {
    local target=$1; shift
    read -r corpus len < <(corpus_of "$target")
    mkdir -p "$out/new-$target"
    "$out/${target}_fuzz" -max_len="$len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/crash-$target-" "$@" "$out/new-$target" "$corpus"
}
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
if [[ $# -ge 1 ]]; then
    target=$1
    seconds=${2:-60}
    shift $(($# >= 2 ? 2 : 1))
    fuzz_one "$target" -max_total_time="$seconds" "$@"
    exit 0
fi
for t in dbf ntx key; do
    read -r corpus len < <(corpus_of "$t")
    # Replay: every seed and every reproducer found so far, once.
    "$out/${t}_fuzz" -runs=0 -timeout=10 -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 1
    fuzz_one "$t" -runs="${RV_FUZZ_RUNS:-5000}" -max_total_time=30 -seed=1 2>&1 | grep -E '^(#|Done|stat::number_of_executed_units)' | tail -n 2
done
