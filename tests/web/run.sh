#!/usr/bin/env bash
# The browser tests: builds the web page with the golden frames' data beside the shipped one
# and drives it in headless Chromium. Usage: run.sh NATIVE_BUILD SOURCE_ROOT [browser|workshop]
# (browser_test.js, the default, or workshop_test.js).
set -euo pipefail
build=$1
root=$2
test=${3:-browser}
web_build=$build/web-test
for tool in emcc chromium node npm; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup installs it"; exit 1; }
done
"$build/tests/brimvale_web_fixture_data" "$web_build/fixture-data" "$build/game"
"$root/scripts/web-build" "$build" "$web_build" "$web_build/fixture-data"
# The metainfo's screenshots are published with the page.
for shot in "$root"/packaging/screenshots/*.png; do
    cmp -s "$shot" "$web_build/site/screenshots/${shot##*/}" ||
        { echo "FAIL: the site has no copy of screenshots/${shot##*/}"; exit 1; }
done
node_dir=$("$root/tests/web/npm-install" "$web_build")
case $test in
    browser)
        NODE_PATH="$node_dir/node_modules" node "$root/tests/web/browser_test.js" \
            "$web_build/site" "$root/tests/golden" "$build/tests/web-output" "$build/game/sfx" ;;
    workshop)
        NODE_PATH="$node_dir/node_modules" node "$root/tests/web/workshop_test.js" \
            "$web_build/site" "$build/game" "$root" "$build/tests/web-output" ;;
    *) echo "usage: run.sh NATIVE_BUILD SOURCE_ROOT [browser|workshop]" >&2; exit 2 ;;
esac
