#!/usr/bin/env bash
# The run's session (tools/wine-session.sh) leaves nothing running: sessions started in a child shell, in a build
# folder of their own, end by success, by failure, by SIGTERM to the script and by SIGINT to its process group (as
# Ctrl-C sends it); afterwards no process may carry the session's HOME, which everything it starts inherits (Xvfb,
# wineservers, Wine's own processes).
#
#   session_cleanup.sh REPOSITORY FOLDER     FOLDER keeps the three prefixes between runs (made on the first)
set -uo pipefail
root=$1 work=$2
mkdir -p "$work"
work=$(cd "$work" && pwd)
home=$work/wine/home
failures=0

# Processes whose environment holds the session's HOME, one "pid command line" per line.
survivors() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$$" ] && continue
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "HOME=$home"; then
      echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
    fi
  done
}

# Stopped itself (tools/test.sh interrupted), stop the session in hand first: it cleans up after itself.
pid=
trap '[ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid"; exit 143' TERM INT HUP

# session END STATUS: starts a session whose work ends by END (ok, fail, TERM, INT) and expects the script's STATUS.
session() {
  local end=$1 expected=$2 status left
  rm -f "$work/started"
  # A process group of its own (job control), which SIGINT can be sent to as Ctrl-C does, with SIGINT back to its
  # default: a background command of a script, ctest run by tools/test.sh among them, starts with SIGINT ignored.
  set -m
  env --default-signal=INT -u DISPLAY bash -c '
    set -euo pipefail
    source "$1/tools/wine-session.sh"
    kx_session_start "$2"
    touch "$2/started"
    case $3 in
      ok) kx_run_child true ;;
      fail) kx_run_child false ;;
      *) kx_run_child bash -c "sleep 300 & sleep 300" ;;
    esac' session "$root" "$work" "$end" >"$work/session-$end.log" 2>&1 &
  pid=$!
  set +m
  case $end in
    TERM | INT)
      for _ in $(seq 1 1200); do
        [ -e "$work/started" ] || ! kill -0 "$pid" 2>/dev/null && break
        sleep 0.1
      done
      [ -e "$work/started" ] || { echo "FAIL $end: the session did not start"; cat "$work/session-$end.log"; }
      if [ "$end" = TERM ]; then kill -TERM "$pid"; else kill -INT -- "-$pid"; fi
      ;;
  esac
  wait "$pid"
  status=$?
  left=$(survivors)
  if [ "$status" -ne "$expected" ] || [ -n "$left" ]; then
    echo "FAIL $end: exit status $status (expected $expected); still running:"
    echo "${left:-  nothing}"
    cat "$work/session-$end.log"
    failures=$((failures + 1))
    # Leave nothing behind for the next case or the next run.
    for p in $(echo "$left" | cut -d' ' -f1); do kill -KILL "$p" 2>/dev/null; done
  else
    echo "ok   $end: exit status $status, nothing left running"
  fi
}

left=$(survivors)
if [ -n "$left" ]; then
  echo "processes of an earlier session in $work are still running:"
  echo "$left"
  exit 1
fi
session ok 0
session fail 1
session TERM 143
session INT 130
exit $((failures > 0))
