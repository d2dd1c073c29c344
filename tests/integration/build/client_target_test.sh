#!/usr/bin/env bash
# client_target_test.sh NINJA BUILD_DIR SOURCE_DIR
# Checks that the run command builds the "client" target and that a fresh
# build of it makes exactly the client, its web-process module, the demo
# portal, the resources and the SWF runtime folder: no test, tool or benchmark.
set -euo pipefail
ninja=$1 build=$2 src=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

build_line=$(grep -E '^[^#]*cmake --build build' "$src/scripts/run-client.sh") || fail "run-client.sh builds nothing"
[[ $build_line == *"--target client"* ]] || fail "run-client.sh builds more than the client: $build_line"

commands=$("$ninja" -C "$build" -t commands client)
# What gets linked (every output that is not an object file), sorted.
linked=$(grep -oE -- '-o [^ ]+' <<<"$commands" | cut -c4- | grep -v '\.o$' | sort -u | tr '\n' ' ')
expected="dist/cef/libmorvane_render.so dist/morvane dist/morvane-demo-portal "
[[ $linked == "$expected" ]] || fail "the client target links: $linked (expected: $expected)"
# No object of a test, benchmark or other tool is compiled for it.
if objects=$(grep -oE -- '-o [^ ]+\.o' <<<"$commands" | grep -E 'tests/|bench/|fuzz/|morvane-skin|packaging/'); then
  fail "the client target compiles: $objects"
fi
grep -q "copy_directory $src/resources" <<<"$commands" || fail "the client target does not lay out resources/"
if grep -q '^dist_flash_runtime:' <<<"$("$ninja" -C "$build" -t targets all)"; then
  grep -q 'plugins/pepflashplayer' <<<"$commands" || fail "the client target does not lay out the SWF runtime"
fi
# The test command's build still makes the tests.
grep -q -- '-o tests/' <<<"$("$ninja" -C "$build" -t commands all)" || fail "a full build no longer builds the tests"
echo "the client target builds: $linked, resources/ and the SWF runtime"
