#!/usr/bin/env bash
# Builds everything and runs every test headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Warnings fail the build here, as in CI.
"$top/scripts/build.sh" -DVANTREL_WERROR=ON
export QT_QPA_PLATFORM=offscreen
cd "${VANTREL_BUILD_DIR:-$top/build}"
ctest --output-on-failure --parallel "$(nproc)" "$@"
