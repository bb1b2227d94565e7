#!/usr/bin/env bash
# Runs shellcheck over every shell script of the tree: the scripts, the end-to-end tests and
# their helpers, the packaging's scripts and the CI entry point.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v shellcheck >/dev/null || { echo "shellcheck is not installed (scripts/setup)"; exit 1; }
files=(scripts/* tests/*.sh tests/e2e/*.sh tests/e2e/lib/*.bash packaging/capture-screenshot .ci/run)
shellcheck -x -P SCRIPTDIR "${files[@]}"
echo "shellcheck: ${#files[@]} scripts clean"
