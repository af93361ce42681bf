#!/usr/bin/env bash
# scripts/play's build step, run as scripts/play runs it (under pipefail), on this build tree: it must
# build the room server too, which it once dropped. The server is removed first so that only the build
# step can bring it back; ctest runs this test alone, since other tests start that binary.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: play_build_step_test.sh SOURCE_DIR BUILD_DIR" >&2; exit 2; }
source_dir=$1
build_dir=$2
rm -f "$build_dir/quelmo-server"
bash -o pipefail "$source_dir/scripts/build-game" "$build_dir" >/dev/null
[[ -x "$build_dir/quelmo-server" ]] || { echo "the build step did not build quelmo-server" >&2; exit 1; }
help=$("$build_dir/quelmo-server" --help)
[[ $help == *"--port"* ]] || { echo "quelmo-server --help printed no --port:" >&2; echo "$help" >&2; exit 1; }
echo "the build step built quelmo-server, whose --help answers"
