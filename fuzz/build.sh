#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (not part of the normal gcc build)
# and, with "run TARGET [seconds]", fuzzes one of them from its corpus.
#   fuzz/build.sh               -> build/fuzz/{dbf,ntx,key}_fuzz
#   fuzz/build.sh run ntx 300   -> five minutes of fuzzing the index files;
#                                  new inputs go to build/fuzz/new-ntx
# Targets and corpora: dbf (tables and memos, fuzz/corpus), ntx (index
# files, fuzz/corpus_ntx), key (key expressions, fuzz/corpus_key).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/fuzz"
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$top")
engine=("$top"/platform/dbf/*.cpp "$top"/platform/text/*.cpp "$top"/platform/expr/*.cpp)
clang++ "${flags[@]}" "$top/fuzz/dbf_fuzz.cpp" "${engine[@]}" -o "$out/dbf_fuzz"
clang++ "${flags[@]}" "$top/fuzz/ntx_fuzz.cpp" "${engine[@]}" -o "$out/ntx_fuzz"
clang++ "${flags[@]}" "$top/fuzz/key_fuzz.cpp" "${engine[@]}" -o "$out/key_fuzz"
if [[ "${1:-}" == "run" ]]; then
    target="${2:-dbf}"
    case "$target" in
        dbf) corpus="$top/fuzz/corpus"; len=8192 ;;
        ntx) corpus="$top/fuzz/corpus_ntx"; len=16384 ;;
        key) corpus="$top/fuzz/corpus_key"; len=256 ;;
        *) echo "unknown target $target" >&2; exit 2 ;;
    esac
    mkdir -p "$out/new-$target"
    "$out/${target}_fuzz" -max_total_time="${3:-60}" -max_len=$len -timeout=10 \
        -rss_limit_mb=2048 "$out/new-$target" "$corpus"
fi
