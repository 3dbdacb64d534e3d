#!/bin/bash
# Runs each fuzz target of a libFuzzer build for the given seconds, one after
# the other, starting from its committed corpus (fuzz/corpus/<target>/) and a
# working corpus kept between runs. Usage: run-fuzzers.sh BUILD_DIR SECONDS TARGET...
# With FUZZ_CPU_SECONDS set, each target runs until it has used that much CPU
# time instead, however long that takes on a loaded machine.
set -eu
build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
findings=$build/findings
status=0
# Allocation stacks cost more than half of the time of the targets that build
# many small objects; a finding replayed by `make test-sanitize` shows them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
cpu_budget=${FUZZ_CPU_SECONDS:-}
ticks=$(getconf CLK_TCK)

# CPU seconds (user + system) of the finished children of this shell, in
# $cpu (`times` must run in this shell, not in a subshell).
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
children_cpu() {
    times >"$cpu_file"
    cpu=$(tail -n 1 "$cpu_file" | awk '{
        n = split($1 " " $2, t, " "); s = 0
        for (i = 1; i <= n; ++i) { split(t[i], p, "m"); s += p[1] * 60 + p[2] }
        printf "%.0f", s }')
}

for target in "$@"; do
    out=$findings/$target
    mkdir -p "$out/corpus"
    children_cpu
    before=$cpu
    if [ -z "$cpu_budget" ]; then
        echo "== fuzz_$target for ${seconds} s"
        limit=$seconds
    else
        echo "== fuzz_$target for ${cpu_budget} CPU seconds"
        limit=0
    fi
    "$build/bin/fuzz_$target" -max_total_time="$limit" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$out/" \
        "$out/corpus" "$source_dir/fuzz/corpus/$target" >"$out/log.txt" 2>&1 &
    pid=$!
    stopped=no
    while [ -n "$cpu_budget" ] && kill -0 "$pid" 2>/dev/null; do
        sleep 2
        used=$(awk -v t="$ticks" '{ print int(($14 + $15) / t) }' "/proc/$pid/stat" 2>/dev/null || echo 0)
        if [ "$used" -ge "$cpu_budget" ]; then
            stopped=yes
            kill -INT "$pid" 2>/dev/null || true
            break
        fi
    done
    rc=0
    wait "$pid" || rc=$?
    # 72 is libFuzzer's exit after the interrupt that ends a CPU-time run.
    if [ "$rc" -ne 0 ] && ! { [ "$stopped" = yes ] && [ "$rc" -eq 72 ]; }; then
        status=1
    fi
    children_cpu
    after=$cpu
    grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::new_units_added' "$out/log.txt" || true
    echo "stat::cpu_seconds: $((after - before))" | tee -a "$out/log.txt"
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
