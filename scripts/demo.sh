#!/usr/bin/env bash
# Imports the bundled example netlist with the headless driver and opens the design it writes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/release}" && pwd)
work=$here/build/demo
mkdir -p "$work"
# The session journal ([Log Files] Log, "session.log") goes where the run starts: the demo's folder.
cd "$work"
cp "$here/data/examples/counter8.edn" "$work/counter8.edn"
echo "== Tarnwell demo: importing counter8.edn (an 8-bit counter written by yosys)"
"$build/tarnwell-batch" "$work/counter8.edn"
echo "== Written beside the netlist:"
(cd "$work" && ls counter8.des *.cfg)
echo "== Opening the written design again"
"$build/tarnwell-batch" "$work/counter8.des"
echo "== Done: the design opened. Placement and routing are not available yet in this build."
