#!/usr/bin/env bash
# Runs the headless driver on the bundled example.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")/.." && pwd)
echo "== Tarnwell demo: reading the bundled example's keyword records"
"$build/tarnwell-batch" --check "$here/data/examples/counter8.edn"
echo "== Netlist import, placement and routing are not available yet in this build."
