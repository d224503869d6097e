#!/usr/bin/env bash
# Builds the two programs and the fixture tool (nothing else), lays out a
# demo installation in a scratch directory, runs the checker on it and shows
# what it wrote, saying each step as it goes. The last line is the verdict:
# "DEMO PASSED: ..." or "DEMO FAILED: ..." (then the exit code is not 0).
set -euo pipefail
# A step that fails ends the demo with the verdict naming it.
trap 'rc=$?; [ "$rc" = 0 ] || echo "DEMO FAILED: exit $rc at: $BASH_COMMAND"' EXIT
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
echo "== Checking the build tools (cmake, g++, ninja, GoogleTest for the configure step)"
need_packages cmake g++ ninja-build libgtest-dev googletest
echo "== Building statwrd, ward-cfg and the fixture tool wardgen in $ROOT/build (the first time takes a minute)"
build_project build -- --target statwrd ward-cfg wardgen
B="$ROOT/build"
DEMO=${DEMO_DIR:-$(mktemp -d /tmp/statwarden-demo-XXXXXX)}
mkdir -p "$DEMO/bbs" "$DEMO/lord" "$DEMO/logs"
echo "== Laying out a demo installation in $DEMO: the programs and WARNMSG.DAT in bbs/, a game with 12 players in lord/"
cp "$B/statwrd" "$DEMO/bbs/"
[ -x "$B/ward-cfg" ] && cp "$B/ward-cfg" "$DEMO/bbs/"

# The sample warning template that an installation starts from.
cp "$ROOT/share/WARNMSG.DAT" "$DEMO/bbs/"

"$B/wardgen" settings "$DEMO/bbs/STATWRD.DAT" --game-dir "$DEMO/lord/" --log-path "$DEMO/logs/" \
  --checks 1111111 --threshold 0 --exempt 1 "Barak" --program-dir 'C:\BBS\'

# name|second name|level|hp max|hp|strength|defense|charm|kids|forest|user|on now
"$B/wardgen" players "$DEMO/lord/PLAYER.DAT" <<'PLAYERS'
`2Sir Lancelot|lance|3|300|280|450|120|40|2|20|5|0
Morgana|morgana|5|200|200|480|700|151|26|31|12|0
Gawain|gawain|1|50|45|100|100|30|5|30|10|0
Barak|barak|12|9999|9999|9999|9999|999|99|99|99|0
Tristan|tristan|7|2000|1500|700|700|210|35|30|10|1
X|deleted|1|9999|9999|9999|9999|999|99|99|99|0
Elaine|elaine|2|75|75|200|200|60|10|30|10|0
`0Percival|perce|9|880|880|1500|900|270|45|30|10|0
Galahad|galahad|10|1240|1240|1000|1000|300|60|45|10|0
Kay|kay|4|145|100|400|400|120|20|30|11|0
Bedivere|bed|6|290|290|600|600|180|30|30|10|0
Mordred|mordred|11|5000|4000|1100|3000|330|55|30|25|0
PLAYERS

echo "== Demo installation in $DEMO"
echo "== First what a run would do: $DEMO/bbs/statwrd --dry-run"
"$DEMO/bbs/statwrd" --dry-run
echo "== Running $DEMO/bbs/statwrd"
checker_rc=0
"$DEMO/bbs/statwrd" || checker_rc=$?
echo "== statwrd exit code: $checker_rc"
[ "$checker_rc" = 0 ] || { echo "DEMO FAILED: statwrd ended with exit code $checker_rc"; trap - EXIT; exit 1; }
for f in $(ls -v "$DEMO"/lord/MAIL*.DAT); do
  echo "== $(basename "$f")"
  cat "$f" | tr -d '\r'
done
echo "== logs/STATWRD.LOG"
iconv -f CP437 -t UTF-8 "$DEMO/logs/STATWRD.LOG" 2>/dev/null | tr -d '\r' || tr -d '\r' < "$DEMO/logs/STATWRD.LOG"
echo "== lord/LOGNOW.TXT"
tr -d '\r' < "$DEMO/lord/LOGNOW.TXT"
if [ -x "$DEMO/bbs/ward-cfg" ]; then
  echo "== ward-cfg, scripted: level screen, level 2, hit points 90, back, quit"
  editor_rc=0
  printf '2>190\rqq' | "$DEMO/bbs/ward-cfg" > "$DEMO/editor-screen.txt" || editor_rc=$?
  echo "== ward-cfg exit code: $editor_rc"
  [ "$editor_rc" = 0 ] || { echo "DEMO FAILED: ward-cfg ended with exit code $editor_rc"; trap - EXIT; exit 1; }
  sed -n '3,12p' "$DEMO/editor-screen.txt"
  "$B/wardgen" show-settings "$DEMO/bbs/STATWRD.DAT" | grep -E '^(GameDir|LogPath|Level 2:|LastRun)'
fi
echo "== Start the editor yourself with: $DEMO/bbs/ward-cfg"
mails=$(ls "$DEMO"/lord/MAIL*.DAT 2> /dev/null | wc -l)
[ "$mails" -gt 0 ] && [ -s "$DEMO/logs/STATWRD.LOG" ] ||
  { echo "DEMO FAILED: statwrd mailed $mails warnings and its log is $(wc -c < "$DEMO/logs/STATWRD.LOG" 2> /dev/null || echo missing)"; trap - EXIT; exit 1; }
echo "DEMO PASSED: statwrd corrected the cheaters of $DEMO/lord/ and mailed $mails warnings; the log is $DEMO/logs/STATWRD.LOG"
