#!/bin/sh
# Runs bench/soak and reports a crash from its exit status: the soak drives
# the tool's windows inside its own process, so a crash ends it.
#
#   bench/soak.sh --minutes 3 [other soak options]
#
# SOAK_BIN names the soak executable; by default the one next to this script
# (the copy in a build tree), else build/dev/bench/soak.
here=$(cd "$(dirname "$0")" && pwd)
bin=${SOAK_BIN:-}
if [ -z "$bin" ]; then
    if [ -x "$here/soak" ]; then
        bin=$here/soak
    elif [ -x "$here/../build/dev/bench/soak" ]; then
        bin=$here/../build/dev/bench/soak
    else
        echo "soak.sh: no soak executable: build the target soak, or set SOAK_BIN" >&2
        exit 2
    fi
fi

"$bin" "$@"
status=$?
if [ "$status" -eq 0 ]; then
    echo "soak.sh: exit status 0: crashes 0"
elif [ "$status" -gt 128 ]; then
    signal=$((status - 128))
    echo "soak.sh: CRASH: killed by signal $signal ($(kill -l "$signal" 2>/dev/null)); crashes 1"
elif [ "$status" -eq 3 ]; then
    echo "soak.sh: HANG: a function never returned (see above); crashes 0, hangs 1"
else
    echo "soak.sh: the soak failed with exit status $status"
fi
exit "$status"
