#!/usr/bin/env bash
# The build's key settings as a studio and scripts/demo give them: a direct signing key
# alone, a root key alone, both, or a file that is no key blob. Each case configures the
# project (no build) in a scratch folder and reads what the generated header trusts.
# Usage: build_keys_test.sh SOURCE_DIR DEVKEY_DIR SCRATCH_DIR
set -u
src="$1" keys="$2" scratch="$3"
failed=0
rm -rf "$scratch" && mkdir -p "$scratch"
echo "not a key" >"$scratch/bad.blob"

case_() {  # case_ NAME EXPECTED(ok|fails) HAS_MANIFEST HAS_ROOT CMAKE_ARGS...
  local name="$1" expected="$2" manifest="$3" root="$4"; shift 4
  local dir="$scratch/$name"
  if cmake -S "$src" -B "$dir" -G Ninja -DVYR_BUILD_TESTS=OFF "$@" >"$dir.log" 2>&1; then
    if [ "$expected" = fails ]; then
      echo "FAIL $name: the configuration was accepted"; failed=1; return
    fi
    local header="$dir/generated/vyr/build_config.h"
    grep -q "kHasManifestPublicKey = $manifest;" "$header" &&
      grep -q "kHasRootPublicKey = $root;" "$header" ||
      { echo "FAIL $name: the header trusts other keys:"; grep -n "kHas" "$header"; failed=1; return; }
  elif [ "$expected" = ok ]; then
    echo "FAIL $name: cmake refused it:"; tail -n 20 "$dir.log"; failed=1; return
  elif ! grep -q "bad.blob is 10 bytes" "$dir.log"; then
    echo "FAIL $name: refused without naming the key file:"; tail -n 20 "$dir.log"; failed=1; return
  fi
  echo "ok   $name"
}

case_ direct-key-only ok true false -DVYR_MANIFEST_PUBLIC_KEY="$keys/manifest_public.blob"
case_ root-key-only ok false true -DVYR_ROOT_PUBLIC_KEY="$keys/root_public.blob"
case_ both-keys ok true true -DVYR_MANIFEST_PUBLIC_KEY="$keys/manifest_public.blob" \
  -DVYR_ROOT_PUBLIC_KEY="$keys/root_public.blob"
case_ not-a-blob fails - - -DVYR_MANIFEST_PUBLIC_KEY="$scratch/bad.blob"

[ "$failed" -eq 0 ] && rm -rf "$scratch"
exit "$failed"
