#!/usr/bin/env bash
# Builds the product and starts the client on its embedded backend.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh"
exec "${VANTREL_BUILD_DIR:-$top/build}/src/vantrel" --demo "$@"
