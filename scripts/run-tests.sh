#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Database-server tests
# use the servers that scripts/test-servers.sh starts, when that script exists.
# Then every benchmark runs once in its quick mode, so that one that fails or
# hangs is caught (its figures are not checked).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x scripts/test-servers.sh ]; then
  # shellcheck disable=SC1091
  source scripts/test-servers.sh
fi
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
bash scripts/run-benchmarks.sh
