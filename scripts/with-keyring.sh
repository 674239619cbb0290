#!/usr/bin/env bash
# Runs a command against a private, unlocked Secret Service keyring on a
# private D-Bus session, so that a test never touches the user's own keyring.
set -euo pipefail
if [[ "${1:-}" != "--inside-bus" ]]; then
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/home" "$scratch/run"
  export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME XDG_DATA_HOME
  dbus-run-session -- "$0" --inside-bus "$@"
  exit $?
fi
shift
# One newline is the empty password that creates and unlocks the "login"
# collection; no input at all leaves it missing and every write fails.
printf '\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
exec "$@"
