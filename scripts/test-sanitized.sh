#!/usr/bin/env bash
# Builds every test under AddressSanitizer and UBSan in its own folder and runs them. Leak reports are kept
# except for the third-party leaks named in .ci/lsan.supp; any UBSan finding fails the test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export VANTREL_BUILD_DIR="${VANTREL_BUILD_DIR:-$top/build-asan}"
nice -n 10 "$top/scripts/build.sh" -DVANTREL_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$top/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
cd "$VANTREL_BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" "$@"
