#!/bin/sh
# Installs the Debian packages the build and the tests need, once.
# As root it runs apt-get; otherwise it prints the line to run and stops.
set -e
PKGS="cmake make g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libvterm-dev libgif-dev libchafa-dev libglib2.0-dev clang libclang-rt-14-dev"
missing=""
for p in $PKGS; do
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
