#!/usr/bin/env bash
# zrqpack add and delete with a fault injected at every system call that writes, syncs, renames
# or truncates, one run per call in turn (strace's fault injection): first each call failing
# with ENOSPC (a full disk), then the process killed (SIGKILL) at each call. After every run,
# `zrqpack check` must pass and the archive hold exactly the old members or exactly the new.
# usage: tests/hostile/zrqpack_faults.sh build/tools/zrqpack/zrqpack
set -euo pipefail
zrqpack=$(realpath "$1")
command -v strace >/dev/null || { echo "zrqpack_faults: strace is not installed (apt-get install strace)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 300000 /dev/urandom > keep
head -c 200000 /dev/urandom > swap
echo "a small member" > small
"$zrqpack" add base.dat keep swap small > /dev/null
mkdir new
head -c 400000 /dev/urandom > new/swap
head -c 600000 /dev/urandom > new/extra

# The members as "name size sum" lines, from an extraction.
members() {
  rm -rf out && "$zrqpack" extract "$1" out > /dev/null && (cd out && for f in *; do echo "$f $(cksum < "$f")"; done)
}
cp base.dat z.dat; before=$(members z.dat)
"$zrqpack" add z.dat new/swap new/extra > /dev/null; after_add=$(members z.dat)
cp base.dat z.dat; "$zrqpack" delete z.dat keep small > /dev/null; after_delete=$(members z.dat)

calls=write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2,ftruncate,close
runs=0 old=0 new=0
for fault in error=ENOSPC signal=SIGKILL; do
  for command in add delete; do
    if [ $command = add ]; then args=(add z.dat new/swap new/extra); expect=$after_add
    else args=(delete z.dat keep small); expect=$after_delete; fi
    for ((n = 1; ; ++n)); do
      cp base.dat z.dat
      rm -f .z.dat.*
      set +e
      strace -f -o /dev/null -e trace=$calls -e inject=$calls:$fault:when=$n "$zrqpack" "${args[@]}" > /dev/null 2>&1
      status=$?
      set -e
      runs=$((runs + 1))
      if ! "$zrqpack" check z.dat > /dev/null 2>check.err; then
        echo "zrqpack_faults: $command, $fault at call $n: check fails: $(cat check.err)"; exit 1
      fi
      now=$(members z.dat)
      if [ "$now" = "$before" ]; then old=$((old + 1))
      elif [ "$now" = "$expect" ]; then new=$((new + 1))
      else echo "zrqpack_faults: $command, $fault at call $n: neither the old nor the new members"; exit 1; fi
      # A run the fault did not reach finishes normally: every call has had its turn.
      [ $status -eq 0 ] && [ "$now" = "$expect" ] && break
      [ $n -gt 500 ] && { echo "zrqpack_faults: more than 500 calls?"; exit 1; }
    done
    echo "zrqpack_faults: $command, $fault at each of $n calls: the archive checked every time"
  done
done
echo "zrqpack_faults: $runs runs: $old left the old members, $new the new, none lost any"
