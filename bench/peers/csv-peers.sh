#!/bin/sh
# Optional, not part of CI: our first import of a generated 100 MB quoted AiM-style CSV export
# (20 Hz, 30 columns) in a fresh process that has done what the program does at its start (its
# store opened; that start alone is StoreEngineStart), timed until the import hands over its
# store, beside its floor (storing the same series) and `wc -l` of the same file, and two peers
# a data-minded racer might reach for reading the same file into memory in the same run: polars
# (nodejs-polars) and DuckDB (@duckdb/node-api), each in a fresh node process per run.
#
#   bench/peers/csv-peers.sh <build>/bench/csv [runs]
#
# The peers come from npm, installed beforehand into $PELLWICK_PEERS_DIR (default
# ~/.cache/pellwick-peers):
#   mkdir -p ~/.cache/pellwick-peers && cd ~/.cache/pellwick-peers &&
#   npm i -E nodejs-polars@0.25.2 nodejs-polars-linux-x64-gnu@0.25.2 @duckdb/node-api@1.5.6-r.1
# Without node or without them the script says so and ends (exit 0).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-}
runs=${2:-5}
peers=${PELLWICK_PEERS_DIR:-$HOME/.cache/pellwick-peers}

if [ -z "$bench" ] || [ ! -x "$bench" ]; then
    echo "usage: $0 <build>/bench/csv [runs]  (the Release build's CSV benchmark program)"
    exit 2
fi
if ! command -v node > /dev/null 2>&1; then
    echo "csv-peers: node is not installed; skipping the peers."
    exit 0
fi
if [ ! -d "$peers/node_modules/nodejs-polars" ] || [ ! -d "$peers/node_modules/@duckdb/node-api" ]; then
    echo "csv-peers: the peers are not installed in $peers; skipping. Install them with:"
    echo "  mkdir -p $peers && cd $peers && npm i -E nodejs-polars@0.25.2 nodejs-polars-linux-x64-gnu@0.25.2 @duckdb/node-api@1.5.6-r.1"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
uptime

# Ours: the benchmark writes the export into the shared folder once, then measures each case
# first in a fresh process.
PELLWICK_BENCH_FOLDER=$work "$bench" \
    --cold="$runs:StoreEngineStart,AimCsvQuoted20Hz30Columns,AimCsvQuoted20Hz30ColumnsStoringOnly,WcLQuoted20Hz30Columns"
file=$work/real_20Hz_30col.csv
[ -f "$file" ] || { echo "csv-peers: the benchmark wrote no $file"; exit 1; }
echo "file: $(wc -c < "$file") bytes, $(wc -l < "$file") lines"

# The peers: the script beside their modules, so that node finds them.
cp "$here/csv-peers.mjs" "$peers/csv-peers.mjs"
for peer in polars duckdb; do
    times=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        line=$(cd "$peers" && node csv-peers.mjs "$peer" "$file")
        times="$times $(echo "$line" | cut -d' ' -f2)"
        rows=$(echo "$line" | cut -d' ' -f3)
        i=$((i + 1))
    done
    echo "$times" | tr ' ' '\n' | grep . | sort -n | awk -v peer="$peer" -v rows="$rows" \
        '{ t[NR] = $1 } END { printf "%-44s %5d %10.1f %10.1f %10.1f   (median, min, max ms; %s rows; a fresh node process each run)\n", peer, NR, t[int((NR + 1) / 2)], t[1], t[NR], rows }'
done
uptime
