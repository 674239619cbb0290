#!/usr/bin/env bash
# Installs everything, builds, and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" "${BUILD_DIR:-build}/src/app/tavimo"
fi
exec "${BUILD_DIR:-build}/src/app/tavimo"
