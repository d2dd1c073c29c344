#!/bin/bash
# The bridge's p50 against the fastest of the engine's own paths (the raw
# echo from the view, the reply path from the page, the page's script
# messages with a reply) over several runs of bench_bridge, each in a fresh
# process (a single run's ratio moves by several hundredths with the
# machine's state and the process's own). Prints, per payload size, the
# median ratio with its quartiles and range, how many runs were at or below
# the goal of 1.1, and the median p50s.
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
  # Columns: payload, bridge p50, bridge p99, raw p50, raw p99, reply p50,
  # reply p99, script p50, script p99, ratio to the fastest of the others, ...
  "${run[@]}" --calls 4000 "$@" |
    awk 'NR > 1 && $10 > 0 { for (i = 2; i <= 8; i += 2) sub("us", "", $i); print $1, $2, $4, $6, $8, $10 }' >>"$rows"
  echo "run $i of $runs done" >&2
done

python3 - "$rows" <<'EOF'
import collections, statistics, sys

by_size = collections.defaultdict(list)
for line in open(sys.argv[1]):
    fields = line.split()
    if len(fields) != 6:
        continue
    size, *figures = fields
    by_size[int(size)].append(tuple(float(f) for f in figures))

print(f"{'payload':>8} {'runs':>5} {'ratio median':>13} {'quartiles':>12} {'range':>12} {'<= 1.10':>8} "
      f"{'bridge p50':>11} {'raw p50':>8} {'reply p50':>10} {'script p50':>11}")
for size in sorted(by_size):
    rows = by_size[size]
    ratios = sorted(row[4] for row in rows)
    q = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratios[0]] * 3
    within = sum(r <= 1.10 for r in ratios)
    bridge, raw, reply, script = (statistics.median(row[i] for row in rows) for i in range(4))
    print(f"{size:>8} {len(rows):>5} {statistics.median(ratios):>13.3f} {q[0]:>5.2f}-{q[2]:<6.2f} "
          f"{ratios[0]:>5.2f}-{ratios[-1]:<6.2f} {within:>4}/{len(rows):<3} {bridge:>9.0f}us {raw:>6.0f}us {reply:>8.0f}us {script:>9.0f}us")
EOF
