#!/usr/bin/env bash
# The browser test: builds the web page with the golden frames' data beside the shipped one
# and drives both in headless Chromium. Usage: run.sh NATIVE_BUILD SOURCE_ROOT
set -euo pipefail
build=$1
root=$2
web_build=$build/web-test
for tool in emcc chromium node npm; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup installs it"; exit 1; }
done
"$build/tests/brimvale_web_fixture_data" "$web_build/fixture-data" "$build/game"
"$root/scripts/web-build" "$build" "$web_build" "$web_build/fixture-data"
node_dir=$("$root/tests/web/npm-install" "$web_build")
NODE_PATH="$node_dir/node_modules" node "$root/tests/web/browser_test.js" \
    "$web_build/site" "$root/tests/golden" "$build/tests/web-output"
