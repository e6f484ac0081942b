#!/bin/sh
# Installs the Debian packages of the named sections of tools/packages.txt
# (run, test, ...) that are missing. As root it runs apt-get; otherwise it
# prints the line to run and stops. With --list it only prints the names.
set -e
list=tools/packages.txt
[ -f "$list" ] || list="$(dirname "$0")/packages.txt"
only_list=0
if [ "$1" = "--list" ]; then
  only_list=1
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--list] section..." >&2; exit 2; }

# The names under each section asked for; an unknown section is an error.
pkgs=""
for section in "$@"; do
  names=$(awk -v want="[$section]" '
    { sub(/#.*/, ""); gsub(/^[ \t]+|[ \t]+$/, "") }
    /^\[/ { on = ($0 == want); if (on) found = 1; next }
    on && NF { print }
    END { if (!found) exit 1 }' "$list") || {
    echo "kov: no section [$section] in $list" >&2
    exit 2
  }
  pkgs="$pkgs $names"
done
if [ "$only_list" -eq 1 ]; then
  for p in $pkgs; do echo "$p"; done
  exit 0
fi

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "kov: installing$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing
else
  echo "kov: missing packages. Run:"
  echo "  sudo apt-get install$missing"
  exit 1
fi
