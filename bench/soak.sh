#!/usr/bin/env bash
# The Release show for ten minutes with sound on a private desktop, then Escape. Passes
# when its resident memory stays flat after the first minute, the music plays without a
# dropout and the show exits with status 0; prints what it found either way.
#
#   bench/soak.sh
#
# SOAK_SECONDS (600) shortens it for trying; SOAK_SAMPLE (5) is the seconds between memory
# samples; SOAK_RSS_TOLERANCE_KIB (256) is the growth after the first minute that still
# counts as flat. Not part of the test run: it takes as long as it says.
#
# Dropouts are looked for twice: in the sound itself, captured from the null sink's monitor
# (any digital silence inside it longer than the music's own, see bench/soak/), and in the
# sound server's debug log, which names every underrun of the show's stream.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"

seconds=${SOAK_SECONDS:-600}
every=${SOAK_SAMPLE:-5}
tolerance=${SOAK_RSS_TOLERANCE_KIB:-256}
# The first minute is the show's to settle in (shorter runs: their first half).
settle=$((seconds >= 120 ? 60 : seconds / 2))
build=$bench_root/build/bench
show=$build/demo

echo "Building the Release show and the soak's tools in $build"
"$here/build.sh" "$build"

work=$(mktemp -d /tmp/demo-soak.XXXXXX)
trap 'desktop_down "$work/desktop"; rm -rf "$work"' EXIT
PULSE_LOG=4 desktop_up "$work/desktop"
pulse_log=$work/desktop/pulse.log
underruns() { grep -c "underrun of 'Playback'" "$pulse_log" || true; }

# The capture runs from before the show's first frame to after its exit.
mkfifo "$work/capture"
"$build/bench/soak/soak_gaps" 180 <"$work/capture" >"$work/gaps" &
gaps_pid=$!
parec -d show_sink.monitor --raw --format=s16le --channels=2 --rate=48000 \
    >"$work/capture" 2>/dev/null &
parec_pid=$!

echo "Running the show for $seconds s, resident memory every $every s:"
"$show" >"$work/output" 2>&1 &
pid=$!
started=$SECONDS
# Underruns from here on count; the moment of uncorking is the server's to settle.
sleep 1
underruns_before=$(underruns)
: >"$work/rss"
while [ $((SECONDS - started)) -lt "$seconds" ]; do
    kill -0 "$pid" 2>/dev/null || break
    rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$((SECONDS - started)) $rss" >>"$work/rss"
    sleep "$every"
done
alive=yes
kill -0 "$pid" 2>/dev/null || alive=no
underruns_during=$(($(underruns) - underruns_before))
exit_status=none
if [ $alive = yes ]; then
    close_program "$pid" "Vantrel - Tollmere" 30 || true
    await_exit "$pid" 30
else
    await_exit "$pid" 30
fi
sleep 1
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
wait "$gaps_pid" || true

verdict=0
problem() {
    echo "  PROBLEM: $*"
    verdict=1
}

echo "Findings:"
[ $alive = yes ] || problem "the show ended by itself before $seconds s"
echo "  exit status after Escape: $exit_status"
[ "$exit_status" = 0 ] || problem "exit status $exit_status"
[ ! -s "$work/output" ] || problem "the show wrote output: $(head -c 300 "$work/output")"

# Flat: the median of the last minute no higher than that of the minute after settling, give
# or take the tolerance; single samples swing by several hundred KiB as the renderer's and
# the allocator's buffers come and go, medians do not.
last=$(tail -n 1 "$work/rss" | cut -d' ' -f1)
window=$(((last - settle) / 4 < 60 ? (last - settle) / 4 : 60))
window=$((window < every ? every : window))
early=$(awk -v a="$settle" -v b="$((settle + window))" '$1 >= a && $1 < b { print $2 }' "$work/rss" | median || echo 0)
late=$(awk -v a="$((last - window))" '$1 > a { print $2 }' "$work/rss" | median || echo 0)
awk -v settle="$settle" -v window="$window" -v early="$early" -v late="$late" -v tolerance="$tolerance" '
    { t[NR] = $1; r[NR] = $2; if ($1 >= settle) { if (lo == "" || $2 < lo) lo = $2; if ($2 > hi) hi = $2 } }
    $1 >= settle { n++; st += $1; sr += $2; stt += $1 * $1; str += $1 * $2 }
    END {
        slope = (n > 1 && n * stt != st * st) ? (n * str - st * sr) / (n * stt - st * st) * 60 : 0
        printf "  resident memory: %d KiB at %d s; after %d s between %d and %d KiB, trend %+.1f KiB a minute\n",
            r[1], t[1], settle, lo, hi, slope
        printf "  median of the %d s after %d s: %d KiB; of the last %d s: %d KiB; growth %+d KiB (flat up to %d)\n",
            window, settle, early, window, late, late - early, tolerance
        exit (late - early > tolerance)
    }' "$work/rss" || problem "resident memory grew after the first $settle s"

figure_of() { figure "$1" "$work/gaps" || echo 0; }
sound=$(figure_of sound_seconds)
echo "  sound captured: $sound s of music; the music's own longest silence $(figure_of music_longest_silence_ms) ms,"
echo "    the capture's $(figure_of capture_longest_silence_ms) ms; silences from $(figure_of dropout_from_ms) ms count as dropouts"
awk '$1 == "dropout" { printf "    dropout at %.3f s into the music: %.3f ms of silence\n", $2, $3 }' "$work/gaps"
dropouts=$(figure_of dropouts)
[ "$dropouts" = 0 ] || problem "dropouts in the captured sound: $dropouts"
awk -v s="$sound" -v want="$((seconds - 3))" 'BEGIN { exit !(s >= want) }' ||
    problem "only $sound s of sound for a run of $seconds s"
echo "  server: $underruns_during underruns of the show's stream while it played"
[ "$underruns_during" = 0 ] || problem "the server reports underruns"

if [ $verdict = 0 ]; then echo "soak: passed"; else echo "soak: FAILED"; fi
exit $verdict
