#!/usr/bin/env bash
# The demo: imports the bundled example netlist with the headless driver, runs the demo
# script on it (place, route, check the routing, save) and prints a summary.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/release}" && pwd)
work=$here/build/demo
rm -rf "$work.new" && mkdir -p "$work.new"
[ -f "$work/tarnwell.ini" ] && cp "$work/tarnwell.ini" "$work.new/tarnwell.ini"
rm -rf "$work" && mv "$work.new" "$work"
# The session journal goes where the run starts: the demo's folder.
cd "$work"
cp "$here/data/examples/counter8.edn" counter8.edn
cp "$here/data/examples/demo.qsc" demo.qsc
echo "== Tarnwell demo: counter8.edn (an 8-bit counter written by yosys), then demo.qsc"
status=0
"$build/tarnwell-batch" -l demo.log counter8.edn demo.qsc 2> driver.txt || status=$?
grep -v ": 4947[01]: \|: 49464: \|: 49463: " driver.txt || true
echo "== Summary"
placed=$(sed -n 's|^// "objects placed" \([0-9]*\) \([0-9]*\) *$|\1 of \2|p' demo.log | tail -1)
echo "objects placed:       ${placed:-none}"
unrouted=$(sed -n 's|.*Routing failed on \([0-9]*\) connections.*|\1|p' driver.txt | tail -1)
if [ -z "$unrouted" ]; then
  if grep -q "Routing failed on one connection" driver.txt; then unrouted=1; else unrouted=0; fi
fi
echo "connections unrouted: $unrouted"
echo "files written:        $(sed -n 's|.*: \([^ :]*\) written$|\1|p' driver.txt | sort -u | tr '\n' ' ')"
echo "session journal:      $work/demo.log"
exit $status
