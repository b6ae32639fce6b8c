#!/bin/sh
# `make deps` beside another package install: while another process holds the package
# lists' lock and the dpkg lock, scripts/deps.sh waits for them and then installs, instead of
# stopping at once. Needs root and apt-get (skipped, 77, elsewhere); makes no change to the
# machine: the package it installs is one the machine has.
set -u
source_dir=$1
[ "$(id -u)" = 0 ] && command -v apt-get >/dev/null && command -v python3 >/dev/null || exit 77
dpkg-query -W -f='${Status}' make 2>/dev/null | grep -q "install ok installed" || exit 77

work=$(mktemp -d)
trap 'kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
# The lists' lock comes free first, the dpkg locks later: the update waits for the one, the
# install for the others.
hold=10
python3 - "$hold" /var/lib/apt/lists/lock /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock \
  >"$work/held" 2>&1 <<'PY' &
import fcntl, os, sys, time
fds = []
for path in sys.argv[2:]:
    fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o640)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    fds.append(fd)
print("held", flush=True)
time.sleep(float(sys.argv[1]) / 3)
os.close(fds[0])
time.sleep(float(sys.argv[1]) * 2 / 3)
PY
holder=$!
for _ in $(seq 1 300); do grep -q held "$work/held" && break; sleep 0.1; done
grep -q held "$work/held" || { echo "could not take the locks"; cat "$work/held"; exit 1; }

start=$(date +%s)
TW_DEPS_ALL=1 sh "$source_dir/scripts/deps.sh" make >"$work/out" 2>&1
rc=$?
took=$(( $(date +%s) - start ))
cat "$work/out"
[ "$rc" = 0 ] || { echo "FAIL: deps.sh exited $rc with the lock held"; exit 1; }
grep -q "^E: Could not get lock" "$work/out" && { echo "FAIL: the lock stopped it"; exit 1; }
grep -q "Waiting for another package install" "$work/out" ||
  { echo "FAIL: it never waited for the lock"; exit 1; }
[ "$took" -ge $(( hold - 3 )) ] || { echo "FAIL: done in ${took}s while the lock was held"; exit 1; }
echo "deps.sh waited ${took}s for the lock and installed"
