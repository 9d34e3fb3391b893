#!/bin/bash -eu
# Builds both fuzzers the way OSS-Fuzz and ClusterFuzzLite build a project,
# so that a long campaign can move there: the compilers and flags come from
# $CC, $CXX, $CFLAGS and $CXXFLAGS (sanitizers, coverage and -m32 for this
# 32-bit project), the engine from $LIB_FUZZING_ENGINE, and everything goes
# into $OUT:
#
#   vantorel_contract_fuzzer, vantorel_text_format_fuzzer   the fuzzers
#   Vantorel.so, libvantorel_process_heap.so                what the contract fuzzer loads
#   NAME_seed_corpus.zip                                    each fuzzer's seeds
#
# The fuzzers find the libraries beside themselves ($ORIGIN), so $OUT can be
# moved as a whole. $SRC is the source tree (default: this script's), $WORK a
# folder for the build (default: a temporary one).
#
#   CC=clang CXX=clang++ CFLAGS="-m32 -fsanitize=address,fuzzer-no-link" \
#   CXXFLAGS="$CFLAGS" LIB_FUZZING_ENGINE=-fsanitize=fuzzer OUT=out fuzz/build.sh
src=${SRC_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
work=${WORK:-$(mktemp -d)}
build=$work/vantorel-fuzz
mkdir -p "$OUT"

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON -DCMAKE_INSTALL_RPATH='$ORIGIN' \
  -DBUILD_TESTING=OFF -DVANTOREL_UNITY_BUILD=ON -DVANTOREL_FUZZ=ON \
  -DVANTOREL_FUZZ_ENGINE="$LIB_FUZZING_ENGINE" >/dev/null
cmake --build "$build" --target vantorel_contract_fuzzer vantorel_text_format_fuzzer vantorel \
  -j "$(nproc)"

cp "$build/fuzz/vantorel_contract_fuzzer" "$build/fuzz/vantorel_text_format_fuzzer" \
  "$build/plugin/Vantorel.so" "$OUT/"
cp "$build"/os/*process_heap*.so "$OUT/"

# The seeds: the contract fuzzer's host scripts, and the scenario and window
# files the project ships, each behind the byte that picks its format.
(cd "$src/fuzz/corpus" && zip -q -j -X "$OUT/vantorel_contract_fuzzer_seed_corpus.zip" ./*)
seeds=$work/text-seeds
rm -rf "$seeds" && mkdir -p "$seeds"
for file in "$src"/scenarios/*.scn; do { printf '\000'; cat "$file"; } >"$seeds/$(basename "$file")"; done
for file in "$src"/data/*.win; do { printf '\001'; cat "$file"; } >"$seeds/$(basename "$file")"; done
rm -f "$OUT/vantorel_text_format_fuzzer_seed_corpus.zip"
(cd "$seeds" && zip -q -j -X "$OUT/vantorel_text_format_fuzzer_seed_corpus.zip" ./*)
