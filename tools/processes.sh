# Sourced by build.sh and wine-session.sh: runs a script's long work so that the script can stop all of it.
#
#   kx_run_child COMMAND...   runs COMMAND in the background and waits for it, returning its status; the script takes
#                             a signal at once instead of after a foreground program ends
#   kx_stop_child             stops that command and every process below it (make and its compilers, ctest and
#                             its tests), by their process ids
kx_child=

kx_run_child() {
  local status=0
  "$@" </dev/null &
  kx_child=$!
  wait "$kx_child" || status=$?
  kx_child=
  return "$status"
}

# kx_descendants PID: PID and every process below it, parents first.
kx_descendants() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do kx_descendants "$child"; done
}

kx_stop_child() {
  [ -n "$kx_child" ] || return 0
  # All ids first: a parent that ends first would leave its children to init, out of reach of pgrep -P.
  local pids
  pids=$(kx_descendants "$kx_child")
  # shellcheck disable=SC2086 # a list of ids
  kill -TERM $pids 2>/dev/null || true
  wait "$kx_child" 2>/dev/null || true
  kx_child=
}
