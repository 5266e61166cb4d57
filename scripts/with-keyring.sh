#!/usr/bin/env bash
# Runs a command inside a throwaway D-Bus session with an unlocked gnome-keyring (a real secret service).
set -euo pipefail
if [ -z "${VANTREL_IN_KEYRING:-}" ]; then
  export VANTREL_IN_KEYRING=1
  exec dbus-run-session -- "$0" "$@"
fi
export HOME=$(mktemp -d)
export XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$XDG_DATA_HOME/keyrings"
eval "$(printf 'throwaway\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
"$@"
