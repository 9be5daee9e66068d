#!/bin/sh
# Runs bench/soak and turns its exit status into a verdict: the soak drives
# the tool's windows inside its own process, so a crash ends it; it exits 3
# on a hang and 4 when a result shown is not what the module did. The exit
# status is the soak's, so only a clean run passes.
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
    echo "soak.sh: exit status 0: PASS: crashes 0, hangs 0, wrong results 0"
elif [ "$status" -gt 128 ]; then
    signal=$((status - 128))
    echo "soak.sh: CRASH: killed by signal $signal ($(kill -l "$signal" 2>/dev/null)); crashes 1"
elif [ "$status" -eq 3 ]; then
    echo "soak.sh: HANG: a function never returned (see above); crashes 0, hangs 1"
elif [ "$status" -eq 4 ]; then
    echo "soak.sh: FAIL: the tool showed wrong results (see the verdict above); crashes 0"
else
    echo "soak.sh: the soak failed with exit status $status"
fi
exit "$status"
