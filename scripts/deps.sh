#!/bin/sh
# Installs those of the Debian packages named that are missing (apt-get install -y).
#
#   scripts/deps.sh PACKAGE...
#
# Another install may hold the package manager's locks (a new machine's daily update at boot,
# a second make beside this one): the install waits for them, up to TW_APT_LOCK_WAIT seconds
# (default 600), rather than stopping at once. apt-get waits for the dpkg lock by itself when
# told to; for the package lists' lock it does not, so the update is tried again until the
# lock comes free. TW_DEPS_ALL=1 takes every package named as missing.
set -u

wait_limit=${TW_APT_LOCK_WAIT:-600}

missing=""
for p in "$@"; do
  if [ "${TW_DEPS_ALL:-0}" = 1 ] ||
     ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -n "$missing" ] || exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
start=$(date +%s)
said=0
while ! $SUDO apt-get update 2>"$errors"; do
  if grep -q "Could not get lock" "$errors" && [ $(( $(date +%s) - start )) -lt "$wait_limit" ]; then
    if [ "$said" = 0 ]; then
      echo "Waiting for another package install to finish (it holds the package lists' lock)"
      said=1
    fi
    sleep 3
    continue
  fi
  cat "$errors" >&2
  exit 1
done
cat "$errors" >&2

left=$(( wait_limit - ($(date +%s) - start) ))
[ "$left" -gt 0 ] || left=1
# shellcheck disable=SC2086 # one word a package
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout="$left" install -y $missing
