#!/usr/bin/env bash
# Installs what is needed, builds all three trees and runs every test:
# the host tests (with sanitizers) and the win64 tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh host win32 win64
bash scripts/check-module.sh build/win32
bash scripts/check-module.sh build/win64
ctest --test-dir build/host --output-on-failure -j "$(nproc)"
ctest --test-dir build/win64 --output-on-failure -j "$(nproc)"
