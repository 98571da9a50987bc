#!/usr/bin/env bash
# `make fuzz`: builds one libFuzzer program per fuzz target with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer from clang's
# run-time) in its own build folder, runs each for FUZZ_SECONDS on a copy of
# its seed corpus with its dictionary, and prints executions and findings per
# target. Inputs that crash (or leak, time out, run out of memory) are copied
# into fuzz/crashes/<target>/; new inputs that add coverage are merged back
# into fuzz/corpus/<target>/ when they are small.
#
# Settings (environment): FUZZ_SECONDS (60), FUZZ_TARGETS (all, or names
# separated by blanks), FUZZ_PARALLEL (targets run at once, 1),
# FUZZ_BUILD (build-fuzz), FUZZ_MERGE_BYTES (largest input merged back, 2048),
# FUZZ_MERGE_FILES (most inputs merged back per target and run, 20),
# FUZZ_CORPUS_FILES (no merging into a repository corpus of this many, 300),
# FUZZ_MINIMIZE=1 (first reduce the merged inputs of fuzz/corpus, the ones
# named by their hash, to those that add coverage to the named seeds),
# FUZZ_MIN_EXECS (1000), JOBS.
# Exits with 1 when a target found something, or when a target's run ended
# with fewer than FUZZ_MIN_EXECS executions (a target that stops on every
# input fuzzes nothing).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac
seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-1}
merge_bytes=${FUZZ_MERGE_BYTES:-2048}
merge_files=${FUZZ_MERGE_FILES:-20}
corpus_files=${FUZZ_CORPUS_FILES:-300}
# A target's run that ends with fewer executions fails.
min_execs=${FUZZ_MIN_EXECS:-1000}
jobs=${JOBS:-$(nproc)}
# Every part a target needs; the run-time libraries and the tests are not.
parts="rtl;vcl;data;grid;lwlib;lwfalib;module;ledger;listframe;report;common;host;fuzz"

for tool in clang clang++; do
    command -v $tool >/dev/null || { echo "fuzz: $tool is missing (scripts/setup installs it)"; exit 1; }
done
runtime=$(clang -print-file-name=libclang_rt.fuzzer-x86_64.a)
if [ ! -e "$runtime" ]; then
    echo "fuzz: clang's libFuzzer run-time is missing (libclang-rt-14-dev; scripts/setup installs it)"
    exit 1
fi

if [ ! -e "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
        -DLW_SANITIZE=ON -DLW_FUZZ=ON -DLW_WERROR="${WERROR:-ON}" -DLW_PARTS="$parts"
fi
cmake --build "$build" --target fuzzers -j "$jobs"

if [ "${FUZZ_TARGETS:-all}" = all ]; then
    targets=$(cd "$build/bin" && ls fuzz_* | sed 's/^fuzz_//')
else
    targets=$FUZZ_TARGETS
fi

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"

# The merged inputs of a target's repository corpus reduced to those that
# add coverage to its named seeds.
minimize_target() {
    local t=$1 program=$build/bin/fuzz_$1 dir=$root/fuzz/corpus/$1
    local seeds=$build/minimize/$1/seeds all=$build/minimize/$1/all
    rm -rf "$build/minimize/$t" && mkdir -p "$seeds" "$all"
    local f
    for f in $(ls "$dir"); do
        if [[ $f =~ ^[0-9a-f]{40}$ ]]; then cp "$dir/$f" "$all/"; else cp "$dir/$f" "$seeds/"; fi
    done
    "$program" -merge=1 -timeout=10 -rss_limit_mb=2048 "$seeds" "$all" \
        >"$build/logs/$t.minimize.log" 2>&1 || return 0
    for f in $(ls "$all"); do
        [ -e "$seeds/$f" ] || rm -f "$dir/$f"
    done
    echo "fuzz: $t: $(ls "$dir" | wc -l) corpus inputs kept"
}

# One target: fuzz, keep findings, merge small new inputs back.
run_target() {
    local t=$1 program=$build/bin/fuzz_$1
    local corpus=$build/corpus/$t artifacts=$build/artifacts/$t log=$build/logs/$t.log
    mkdir -p "$corpus" "$artifacts" "$build/logs" "$root/fuzz/corpus/$t"
    cp -n "$root/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
    [ -d "$root/fuzz/crashes/$t" ] && cp -n "$root/fuzz/crashes/$t"/* "$corpus"/ 2>/dev/null || true
    local before
    before=$(ls "$artifacts")
    local status=0
    # The column specification target measures texts, and Qt's font caches
    # keep what they measured: a leak check after every input would cost
    # more than the input. Its leaks are checked when the worker ends.
    local extra=()
    [ "$t" = column_spec ] && extra+=(-detect_leaks=0)
    # One worker process that is restarted after a finding, so that a target
    # runs its whole time and reports every distinct finding.
    "$program" "${extra[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -dict="$root/fuzz/dict/$t.dict" -artifact_prefix="$artifacts/" \
        "$corpus" >"$log" 2>&1 || status=$?

    local findings=0 f
    for f in $(ls "$artifacts"); do
        if ! grep -qxF "$f" <<<"$before"; then
            mkdir -p "$root/fuzz/crashes/$t"
            cp "$artifacts/$f" "$root/fuzz/crashes/$t/$f"
            findings=$((findings + 1))
        fi
    done
    if [ $status -ne 0 ] && [ $findings -eq 0 ]; then
        findings=1 # stopped without an artifact: see the log
    fi

    # Merge: the repository corpus plus what adds coverage to it, small
    # inputs only, a bounded number per run.
    local merged=0 scratch=$build/merge/$t
    rm -rf "$scratch" && mkdir -p "$scratch"
    cp "$root/fuzz/corpus/$t"/* "$scratch"/ 2>/dev/null || true
    if "$program" -merge=1 -timeout=10 -rss_limit_mb=2048 "$scratch" "$corpus" \
        >"$build/logs/$t.merge.log" 2>&1; then
        for f in $(cd "$scratch" && ls -S -r); do
            [ -e "$root/fuzz/corpus/$t/$f" ] && continue
            [ "$(stat -c %s "$scratch/$f")" -le "$merge_bytes" ] || continue
            [ $merged -lt "$merge_files" ] || break
            [ "$(ls "$root/fuzz/corpus/$t" | wc -l)" -lt "$corpus_files" ] || break
            cp "$scratch/$f" "$root/fuzz/corpus/$t/$f"
            merged=$((merged + 1))
        done
    fi

    local execs
    execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
    printf '%-16s %12s executions  %3d findings  %3d inputs merged  (log: %s)\n' \
        "$t" "${execs:-?}" "$findings" "$merged" "${log#$root/}" >"$build/logs/$t.summary"
    cat "$build/logs/$t.summary"
}

mkdir -p "$build/logs"
if [ "${FUZZ_MINIMIZE:-0}" = 1 ]; then
    for t in $targets; do
        minimize_target "$t"
    done
fi

echo "fuzz: ${seconds}s per target: $(echo $targets)"
running=0
for t in $targets; do
    [ -x "$build/bin/fuzz_$t" ] || { echo "fuzz: no program for target $t"; exit 1; }
    run_target "$t" &
    running=$((running + 1))
    if [ $running -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

echo
echo "fuzz: summary"
total=0
idle=""
for t in $targets; do
    cat "$build/logs/$t.summary"
    n=$(grep -o '[0-9]* findings' "$build/logs/$t.summary" | grep -o '^[0-9]*')
    total=$((total + n))
    # A target that stops on every input (or never starts) fuzzes nothing.
    execs=$(grep -o '[0-9?]* executions' "$build/logs/$t.summary" | grep -o '^[0-9?]*')
    if ! [[ $execs =~ ^[0-9]+$ ]] || [ "$execs" -lt "$min_execs" ]; then
        idle="$idle $t"
    fi
done
status=0
if [ $total -gt 0 ]; then
    echo "fuzz: $total finding(s), copied into fuzz/crashes/<target>/; replay with build-fuzz/bin/fuzz_<target> <file>"
    status=1
fi
if [ -n "$idle" ]; then
    echo "fuzz: fewer than $min_execs executions, so nothing was fuzzed:$idle (see the logs)"
    status=1
fi
[ $status -eq 0 ] && echo "fuzz: no findings"
exit $status
