#!/bin/sh
# Runs a command under its own virtual display. The search for a free display starts at a
# random number, so test programs started at the same moment (other builds on the machine
# too) do not race for the same one.
exec xvfb-run -a -n "$(( 100 + $(od -An -N2 -tu2 /dev/urandom) % 4000 ))" "$@"
