#!/usr/bin/env bash
# Usage: check-install.sh CMAKE BUILD_DIR VERSION
# Runs `cmake --install BUILD_DIR` into a temporary prefix and checks what
# lands there. Every problem is reported; the exit status is 1 if any.
set -uo pipefail

cmake=$1
build=$2
version=$3

prefix=$(mktemp -d "${TMPDIR:-/tmp}/rfidtool-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

problems=0
fail() {
  echo "FAIL: $*"
  problems=$((problems + 1))
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"
  rm -f "$prefix.log"
  echo "FAIL: cmake --install $build --prefix $prefix"
  exit 1
fi
rm -f "$prefix.log"
echo "installed into $prefix:"
(cd "$prefix" && find . -type f | sort)

for program in rfidtool rfidtool-sim rfidtool-cli; do
  if [ ! -f "$prefix/bin/$program" ]; then
    fail "bin/$program is not installed"
  elif [ ! -x "$prefix/bin/$program" ]; then
    fail "bin/$program is not executable"
  fi
done
# The simulator needs no display: run it to see that the installed file is the
# program (and that nothing it needs was left in the build tree).
if [ -x "$prefix/bin/rfidtool-sim" ]; then
  "$prefix/bin/rfidtool-sim" --help >"$prefix/sim-help.txt" 2>&1 ||
    fail "bin/rfidtool-sim --help exits with $?"
  grep -q -- '--card' "$prefix/sim-help.txt" || fail "bin/rfidtool-sim --help does not list its options"
fi

# The command-line program needs no display either.
if [ -x "$prefix/bin/rfidtool-cli" ]; then
  "$prefix/bin/rfidtool-cli" --help >"$prefix/cli-help.txt" 2>&1 ||
    fail "bin/rfidtool-cli --help exits with $?"
  grep -q -- 'eeprom-write' "$prefix/cli-help.txt" || fail "bin/rfidtool-cli --help does not list its commands"
fi

# rfidtool answers --version and --help without a display.
if [ -x "$prefix/bin/rfidtool" ]; then
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/rfidtool" --version 2>&1)
  [ "$out" = "rfidtool $version" ] || fail "bin/rfidtool --version says \"$out\", not \"rfidtool $version\""
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/rfidtool" --help 2>&1 |
    grep -q -- '--port <NAME>' || fail "bin/rfidtool --help does not list its options"
fi

# A manual page for each program, compressed as Debian installs them, that man
# renders without a warning (groff's complaints go to standard error).
if ! command -v man >/dev/null; then
  fail "man is not installed (scripts/install-deps installs man-db): manual pages not checked"
fi
for program in rfidtool rfidtool-sim rfidtool-cli; do
  page=$prefix/share/man/man1/$program.1.gz
  if [ ! -f "$page" ]; then
    fail "share/man/man1/$program.1.gz is not installed"
    continue
  fi
  gzip -t "$page" || fail "$page is not gzip data"
  command -v man >/dev/null || continue
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $program.1: $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man renders no NAME section for $program.1"
done

# The German catalogue, and the installed program finding it there: a
# language without a catalogue is said on standard error at start, and the
# window stays up until the timeout ends it.
[ -f "$prefix/share/rfidtool/translations/rfidtool_de.qm" ] ||
  fail "share/rfidtool/translations/rfidtool_de.qm is not installed"
if [ -x "$prefix/bin/rfidtool" ]; then
  for lang in de fr; do
    said=$(XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$prefix} QT_QPA_PLATFORM=offscreen \
      timeout 3 "$prefix/bin/rfidtool" --lang $lang 2>&1 >/dev/null)
    case $lang:$said in
      de:*"no translation"*) fail "bin/rfidtool --lang de finds no catalogue: $said" ;;
      fr:*"no translation for --lang fr"*) ;;
      fr:*) fail "bin/rfidtool --lang fr does not say that there is no French catalogue: $said" ;;
    esac
  done
fi

# Debian's files for the package: the copyright, and the changelog compressed.
for file in copyright changelog.Debian.gz; do
  [ -f "$prefix/share/doc/rfidtool/$file" ] || fail "share/doc/rfidtool/$file is not installed"
done

# The application id is the desktop entry's file name; the icon and the
# metadata are named by it.
shopt -s nullglob
entries=("$prefix"/share/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ]; then
  fail "expected one desktop entry in share/applications, found ${#entries[@]}"
  exit 1
fi
entry=${entries[0]}
id=$(basename "$entry" .desktop)
echo "application id: $id"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $id.desktop"
else
  echo "desktop-file-validate not installed: desktop entry not validated"
fi

key() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
icon=$(key Icon)
[ "$icon" = "$id" ] || fail "Icon=$icon, expected the application id $id"
icons=()
for file in "$prefix"/share/icons/hicolor/scalable/apps/"$icon".svg \
            "$prefix"/share/icons/hicolor/*x*/apps/"$icon".png; do
  [ -f "$file" ] && icons+=("$file")
done
if [ ${#icons[@]} -eq 0 ]; then
  fail "no icon $icon in share/icons/hicolor"
fi
for file in "${icons[@]}"; do
  case $file in
  *.svg) grep -q '<svg' "$file" || fail "$file is not an SVG image" ;;
  *.png) head -c 8 "$file" | grep -q PNG || fail "$file is not a PNG image" ;;
  esac
done
exec_program=$(key Exec | cut -d ' ' -f 1)
[ -x "$prefix/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"

metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [ ! -f "$metainfo" ]; then
  fail "share/metainfo/$id.metainfo.xml is not installed"
else
  grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's <id> is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the metadata has no release entry for version $version"
  ! grep -n '@[A-Z_]*@' "$metainfo" || fail "the metadata has unreplaced @VARIABLES@"
  if command -v appstreamcli >/dev/null; then
    if ! appstreamcli validate --no-net "$metainfo"; then
      appstreamcli validate --no-net --explain "$metainfo"
      fail "appstreamcli rejects $id.metainfo.xml"
    fi
  else
    echo "appstreamcli not installed: metadata not validated"
  fi
fi

if [ "$problems" -ne 0 ]; then
  echo "$problems problem(s) in the installed tree"
  exit 1
fi
echo "installed tree is complete"
