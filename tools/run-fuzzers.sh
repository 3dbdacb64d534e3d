#!/bin/sh
# Runs each fuzz target of a libFuzzer build for the given seconds, one after
# the other, starting from its committed corpus (fuzz/corpus/<target>/) and a
# working corpus kept between runs. Usage: run-fuzzers.sh BUILD_DIR SECONDS TARGET...
set -eu
build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
findings=$build/findings
status=0
for target in "$@"; do
    out=$findings/$target
    mkdir -p "$out/corpus"
    echo "== fuzz_$target for ${seconds} s"
    if ! "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$out/" \
            "$out/corpus" "$source_dir/fuzz/corpus/$target" >"$out/log.txt" 2>&1; then
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::new_units_added' "$out/log.txt" || true
    found=$(find "$out" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'slow-unit-*' -o -name 'oom-*' -o -name 'leak-*' \))
    if [ -n "$found" ]; then
        echo "   findings (mend the fault, then copy the input to fuzz/corpus/$target/):"
        echo "$found" | sed 's/^/     /'
        status=1
    else
        echo "   no findings; log: $out/log.txt"
    fi
done
echo "All findings and logs are in $findings/; new corpus entries in $findings/<target>/corpus/."
exit $status
