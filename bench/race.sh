#!/bin/sh
# Races each job of velk against the plain tool that does the same work, in
# one run over the same generated files, and prints a table of ratios
# (ratios, because a shared machine is noisy; each time is the best of
# RACE_RUNS runs, the two sides of a row taking turns, each run on fresh
# output directories after a sync):
#
#   velk X headless on a 100 MB capture      vs  csplit at its header lines
#   velk X on a RACE_BIG_MB capture (1000)   vs  csplit, and its peak RSS
#                                                against the 100 MB run's
#   velk X, 100 MB, a header table of 50     vs  the same with a table of 1
#     definitions led by a conversion (%s ...)
#   velk M on a 100 MB monitor capture       vs  awk splitting by "fm .. to"
#   velk M into a QSOPATH of 10,000 files    vs  velk M into an empty one
#   the message list and lister figures of bench_browser (time, memory
#     above the process's size before the list opens, bytes per step)
#
# Builds in Release into RACE_BUILD (build-release beside the sources);
# RACE_RUNS runs of each (5) give the best time.
# Needs cmake, csplit, awk and GNU time (/usr/bin/time).  Everything lives
# in a temporary directory that is removed at the end.
set -eu

src=$(cd "$(dirname "$0")/.." && pwd)
build=${RACE_BUILD:-$src/build-release}
big_mb=${RACE_BIG_MB:-1000}
runs=${RACE_RUNS:-5}

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j6 --target velk bench_filing bench_monitor bench_browser >/dev/null
velk=$build/velk

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-race-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# measure CMD: runs CMD once in sh; sets SEC (wall seconds, ms precision)
# and RSS (peak resident set of the command, kB).
measure() {
  t0=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" sh -c "$1"
  t1=$(date +%s%N)
  SEC=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  RSS=$(tail -n 1 "$work/rss")
}

# race PREPARE_A CMD_A PREPARE_B CMD_B: $runs rounds, each running A, then
# B, each after its PREPARE and a sync (neither timed), so that the two
# sides meet the same state of the machine and no run pays for the disk
# writes of the one before; sets BEST_A, BEST_B (the best times) and
# BEST_B_RSS (the peak RSS of B's best run).  B runs last, so its output
# is what is left to count.
race() {
  BEST_A=""
  BEST_B=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    sh -c "$1"; sync
    measure "$2"
    if [ -z "$BEST_A" ] || awk -v a="$SEC" -v b="$BEST_A" 'BEGIN { exit !(a < b) }'; then
      BEST_A=$SEC
    fi
    sh -c "$3"; sync
    measure "$4"
    if [ -z "$BEST_B" ] || awk -v a="$SEC" -v b="$BEST_B" 'BEGIN { exit !(a < b) }'; then
      BEST_B=$SEC
      BEST_B_RSS=$RSS
    fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
count() { find "$1" -type f | wc -l | tr -d ' '; }
row() { printf '%-46s %10s %10s %8s  %s\n' "$1" "$2" "$3" "$4" "$5"; }

# ---- X ---------------------------------------------------------------------

x_inputs() {  # DIR MB
  "$build/bench/bench_filing" --inputs "$1" "$2"
  cat "$1/drive-c/CAPTURES/BIG.TXT" >/dev/null
}
x_fresh() { echo "rm -rf '$1/drive-c/MAIL' '$1/drive-c/INDEX' '$1/csplit' && mkdir -p '$1/drive-c/MAIL' '$1/drive-c/INDEX' '$1/csplit'"; }
x_velk() {
  echo "cd '$1' && VELK_HOME='$1' VELK_DRIVE_C='$1/drive-c' TERM=dumb exec '$velk' X 'C:\\CAPTURES\\BIG.TXT' /QUIT </dev/null >/dev/null 2>&1"
}
x_csplit() {
  echo "exec csplit -s -z -n 6 -f '$1/csplit/x' '$1/drive-c/CAPTURES/BIG.TXT' '/^QQ[0-9][A-Z]* > \\|^From: \\|^QQ0PBX> Msg #/' '{*}'"
}

small=$work/x100
x_inputs "$small" 100
race "$(x_fresh "$small")" "$(x_csplit "$small")" "$(x_fresh "$small")" "$(x_velk "$small")"
csplit_s=$BEST_A; x_s=$BEST_B; x_rss=$BEST_B_RSS
x_files=$(count "$small/drive-c/MAIL")

# Header tables of 1 and of 50 definitions led by a conversion, on the same
# capture (only the one layout of the three led by a conversion is cut).
x_led() {  # DIR N
  echo "cd '$1' && VELK_HOME='$1/led$2' VELK_DRIVE_C='$1/drive-c' TERM=dumb exec '$velk' X 'C:\\CAPTURES\\BIG.TXT' /QUIT </dev/null >/dev/null 2>&1"
}
for n in 1 50; do "$build/bench/bench_filing" --led "$n" --config "$small/led$n"; done
race "$(x_fresh "$small")" "$(x_led "$small" 1)" "$(x_fresh "$small")" "$(x_led "$small" 50)"
led1_s=$BEST_A; led50_s=$BEST_B
led_files=$(count "$small/drive-c/MAIL")
rm -rf "$small"

big=$work/xbig
x_inputs "$big" "$big_mb"
sh -c "$(x_fresh "$big")"; sync; measure "$(x_csplit "$big")"; big_csplit_s=$SEC
sh -c "$(x_fresh "$big")"; sync; measure "$(x_velk "$big")"; big_x_s=$SEC; big_x_rss=$RSS
big_files=$(count "$big/drive-c/MAIL")
rm -rf "$big"

# ---- M ---------------------------------------------------------------------

mon=$work/m
"$build/bench/bench_monitor" --inputs "$mon"
cat "$mon/CAP/BENCH.MON" >/dev/null
awk_script='/^fm [^ ]+ to [^ ]+ ctl / { f = ($6 ~ /^I/) ? out "/" $2 "_" $4 : ""; next }
f != "" { print > f }'
printf '%s\n' "$awk_script" >"$work/split.awk"
m_velk="VELK_HOME='$mon' VELK_DRIVE_C='$mon' exec '$velk' M 'C:\\CAP\\BENCH.MON' </dev/null >/dev/null 2>&1"
m_fresh="rm -rf '$mon/QSO' && mkdir -p '$mon/QSO'"
race "rm -rf '$mon/AWK' && mkdir -p '$mon/AWK'" "exec awk -v out='$mon/AWK' -f '$work/split.awk' '$mon/CAP/BENCH.MON'" \
  "$m_fresh" "$m_velk"
awk_s=$BEST_A; m_s=$BEST_B
m_files=$(count "$mon/QSO")

# 10,000 files of the same names as the run makes (base.1, base.2, ...),
# as earlier runs over the same channel leave them.
mkdir -p "$mon/FULL"
(cd "$mon/QSO" && ls) | awk -F. -v n=10000 '
  { base[++k] = $1 }
  END { made = 0; for (i = 1; made < n; ++i) for (j = 1; j <= k && made < n; ++j) { print base[j] "." i; ++made } }' |
  (cd "$mon/FULL" && xargs touch)
full_files=$(count "$mon/FULL")
race "$m_fresh" "$m_velk" "rm -rf '$mon/QSO' && cp -r '$mon/FULL' '$mon/QSO'" "$m_velk"
m_empty_s=$BEST_A; m_full_s=$BEST_B
m_full_made=$(($(count "$mon/QSO") - full_files))

# ---- the table ---------------------------------------------------------------

echo
row "job" "velk s" "yardstick" "ratio" "yardstick"
row "X, 100 MB capture, headless ($x_files files)" "$x_s" "$csplit_s" "$(ratio "$x_s" "$csplit_s")" "csplit at the header lines"
row "X, $big_mb MB capture, headless ($big_files files)" "$big_x_s" "$big_csplit_s" "$(ratio "$big_x_s" "$big_csplit_s")" "csplit at the header lines"
row "X, 100 MB, 50 %s-led headers ($led_files files)" "$led50_s" "$led1_s" "$(ratio "$led50_s" "$led1_s")" "X with 1 %s-led header"
row "X peak RSS, $big_mb MB vs 100 MB (kB)" "$big_x_rss" "$x_rss" "$(ratio "$big_x_rss" "$x_rss")" "X on 100 MB"
row "M, 100 MB monitor capture ($m_files files)" "$m_s" "$awk_s" "$(ratio "$m_s" "$awk_s")" "awk split by fm .. to"
row "M into $full_files QSO files ($m_full_made made)" "$m_full_s" "$m_empty_s" "$(ratio "$m_full_s" "$m_empty_s")" "M into an empty QSOPATH"
echo
"$build/bench/bench_browser" 2>/dev/null | grep -v '^-\|^Run\|^\*\*\*\|^CPU\|^ *L[123]\|^Load'
