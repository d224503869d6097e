#!/usr/bin/env bash
# The manual pages render with man and groff without a single warning, have
# the sections a reader looks for, and carry the programs' version.
#
#   man_pages.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: man_pages.sh SOURCE_DIR}
for tool in man groff; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
version=$(sed -n 's/^inline constexpr char kVersion\[\] = "v\(.*\)";$/\1/p' "$src/support/version.h")
[ -n "$version" ] || { echo "FAIL: no version text in support/version.h" >&2; exit 1; }

fail() { echo "FAIL [$page]: $*" >&2; exit 1; }
for page in statwrd ward-cfg; do
  file=$src/docs/man/$page.1
  # groff's own warnings (all of them), then man's rendering as a reader
  # gets it, at 80 columns and in a narrow terminal.
  warnings=$(groff -man -ww -z -t "$file" 2>&1) || fail "groff failed: $warnings"
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  for width in 80 50; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=$width MAN_KEEP_FORMATTING= man --warnings=w -E UTF-8 -l "$file" 2>&1 >/dev/null) \
      || fail "man failed at $width columns: $out"
    [ -z "$out" ] || fail "man warns at $width columns: $out"
  done
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$file" 2>/dev/null | col -b)
  sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "INSTALLATION DIRECTORY" FILES "EXIT STATUS" ENVIRONMENT EXAMPLES)
  [ "$page" = ward-cfg ] && sections+=(KEYS)
  for section in "${sections[@]}"; do
    grep -qx "$section" <<< "$text" || fail "no section $section"
  done
  for word in --help --version STATWARDEN_DIR NO_COLOR TERM /var/lib/statwarden 255 \
      "systemctl enable --now statwarden.timer" "journalctl -u statwarden"; do
    grep -qe "$word" <<< "$text" || fail "does not mention $word"
  done
  [ "$page" = statwrd ] && { grep -qe --dry-run <<< "$text" || fail "does not mention --dry-run"; }
  head -1 "$file" | grep -q "\"statwarden $version\"" || fail "the title line does not say statwarden $version"
done
echo "man pages: all checks passed"
