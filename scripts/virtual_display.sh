# Sourced by scripts that show Windows dialogs under wine: start_virtual_display starts
# Xvfb on a free display number and exports DISPLAY; stop_virtual_display ends it.
# Without Xvfb, DISPLAY stays unset and the dialog programs fail saying so.

virtual_display_pid=""

start_virtual_display() {
  if ! command -v Xvfb >/dev/null; then
    echo "virtual display: Xvfb is not installed; dialogs cannot be shown" >&2
    return 0
  fi
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  virtual_display_pid=$!
  # Ready when its socket exists; give up after 20 s rather than wait for ever.
  local tries=0
  while [ ! -e "/tmp/.X11-unix/X$n" ] && [ "$tries" -lt 200 ]; do
    kill -0 "$virtual_display_pid" 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ -e "/tmp/.X11-unix/X$n" ]; then
    export DISPLAY=":$n"
  else
    echo "virtual display: Xvfb :$n did not start; dialogs cannot be shown" >&2
    stop_virtual_display
  fi
}

stop_virtual_display() {
  if [ -n "$virtual_display_pid" ]; then
    kill "$virtual_display_pid" 2>/dev/null || true
    wait "$virtual_display_pid" 2>/dev/null || true
    virtual_display_pid=""
  fi
}
