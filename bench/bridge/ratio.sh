#!/bin/bash
# The bridge's p50 against the raw echo's over several runs of bench_bridge,
# each in a fresh process (a single run's ratio moves by several hundredths
# with the machine's state and the process's own). Prints, per payload size,
# the median ratio with its quartiles and range, how many runs were at or
# below the goal of 1.1, and the median p50s.
#
#   [RATIO_ROWS=file] bench/bridge/ratio.sh [build-release] [runs=10] [bench_bridge options...]
#
# Needs a display or xvfb-run.
set -euo pipefail
build=${1:-build-release}
runs=${2:-10}
shift $(($# > 2 ? 2 : $#))
bench="$build/bench/bench_bridge"
[ -x "$bench" ] || { echo "no $bench: build it first (cmake --build $build --target bench_bridge)" >&2; exit 1; }
run=("$bench")
[ -n "${DISPLAY:-}" ] || run=(xvfb-run -a "$bench")

# RATIO_ROWS=file keeps each run's figures in file, added to what it holds,
# and the summary covers all of them: batches run one after another pool.
if [ -n "${RATIO_ROWS:-}" ]; then
  rows=$RATIO_ROWS
  touch "$rows"
else
  rows=$(mktemp)
  trap 'rm -f "$rows"' EXIT
fi
for ((i = 1; i <= runs; ++i)); do
  # Columns: payload, bridge p50, bridge p99, raw p50, raw p99, ratio, ...
  "${run[@]}" --calls 4000 "$@" | awk 'NR > 1 && $6 > 0 { sub("us", "", $2); sub("us", "", $4); print $1, $2, $4, $6 }' >>"$rows"
  echo "run $i of $runs done" >&2
done

python3 - "$rows" <<'EOF'
import collections, statistics, sys

by_size = collections.defaultdict(list)
for line in open(sys.argv[1]):
    size, bridge, raw, ratio = line.split()
    by_size[int(size)].append((float(bridge), float(raw), float(ratio)))

print(f"{'payload':>8} {'runs':>5} {'ratio median':>13} {'quartiles':>12} {'range':>12} {'<= 1.10':>8} {'bridge p50':>11} {'raw p50':>8}")
for size in sorted(by_size):
    rows = by_size[size]
    ratios = sorted(r for _, _, r in rows)
    q = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratios[0]] * 3
    within = sum(r <= 1.10 for r in ratios)
    bridge = statistics.median(b for b, _, _ in rows)
    raw = statistics.median(r for _, r, _ in rows)
    print(f"{size:>8} {len(rows):>5} {statistics.median(ratios):>13.3f} {q[0]:>5.2f}-{q[2]:<6.2f} "
          f"{ratios[0]:>5.2f}-{ratios[-1]:<6.2f} {within:>4}/{len(rows):<3} {bridge:>9.0f}us {raw:>6.0f}us")
EOF
