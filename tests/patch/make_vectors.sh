#!/bin/sh
# Makes the signature test vectors in OUT_DIR:
#   openssl/      a key pair and manifests signed by the openssl command line alone
#   publish-dev/  a manifest vyr-publish signed with the build's development key
#   publish-new/  a key made by vyr-publish keygen and a manifest signed with it, both
#                 through folders with non-ASCII names
#   certified/    a root and a signing key (keygen --root/--signing), a second root, and
#                 out/ with a statement of serial 2 (certify) and a manifest signed under it
# Usage: make_vectors.sh OUT_DIR DEV_PRIVATE_KEY_OR_EMPTY VYR_PUBLISH_COMMAND...
set -eu
out="$1"; dev_key="$2"; shift 2
rm -rf "$out"
mkdir -p "$out/openssl" "$out/game/pack" "$out/game/maps/data"
cd "$out"

# A P-256 key pair; the blob is "ECS1", 32 as a 32-bit little-endian number, X, Y.
openssl ecparam -name prime256v1 -genkey -noout -out openssl/private.pem
openssl ec -in openssl/private.pem -pubout -outform DER -out openssl/public.der 2>/dev/null
printf 'ECS1\040\000\000\000' > openssl/public.blob
tail -c 64 openssl/public.der >> openssl/public.blob

# sign FILE: prints the 128 hex digits of r||s for the SHA-256 of FILE.
sign() {
  openssl dgst -sha256 -sign openssl/private.pem -out openssl/sig.der "$1"
  openssl asn1parse -inform DER -in openssl/sig.der | sed -n 's/.*INTEGER *://p' | while read -r n; do
    printf '%064s' "$n" | tr ' ' 0
  done | tr 'A-F' 'a-f'
}

hash_a=$(printf 'VyrClient' | openssl dgst -sha256 -r | cut -c1-64)
printf '# made by openssl\nvyr-patch 1\nversion 42\ncreated 2024-05-01\nnews 2024-05-01|Patch 42|New maps.\nfile %s 9 VyrClient.exe\nfile %s 0 pack/empty.vpak\n' \
  "$hash_a" "$(printf '' | openssl dgst -sha256 -r | cut -c1-64)" > openssl/signed_lf.txt
printf '%s\nsignature %s\n' "$(cat openssl/signed_lf.txt)" "$(sign openssl/signed_lf.txt)" > openssl/manifest_lf.vyr
# The same text with CR LF line ends, signed as such (and ending in CR LF after the signature).
sed 's/$/\r/' openssl/signed_lf.txt > openssl/signed_crlf.txt
{ cat openssl/signed_crlf.txt; printf 'signature %s\r\n' "$(sign openssl/signed_crlf.txt | tr 'a-f' 'A-F')"; } > openssl/manifest_crlf.vyr
rm -f openssl/sig.der

# A small game folder for vyr-publish.
printf 'VyrClient' > game/VyrClient.exe
printf '' > game/pack/empty.vpak
head -c 3000 /dev/zero | tr '\000' 'm' > game/maps/data/x.bin

if [ -n "$dev_key" ]; then
  cp "$dev_key" dev.pem
  "$@" publish --key dev.pem --version 7 --created 2024-06-01 --link website https://vyr.example/ \
    --news '2024-06-01|Seven|Fixes.' game publish-dev >/dev/null
fi
# Folder names outside ASCII on the command line: the Windows build must not read them in
# the ANSI code page. Wine passes them on as UTF-8 only under a UTF-8 locale.
game_copy=$(printf 'g\303\244me') key_dir=$(printf 'publish-new/k\303\251y')
cp -R game "$game_copy"
LC_ALL=C.UTF-8 "$@" keygen "$key_dir" >/dev/null
LC_ALL=C.UTF-8 "$@" publish --key "$key_dir/manifest_private.pem" --version 8 --created 2024-06-02 \
  "$game_copy" publish-new >/dev/null

# Root and signing keys; the times lie far ahead so that the vectors stay valid.
"$@" keygen --root certified/root --signing certified/signing >/dev/null
"$@" keygen --root certified/other-root >/dev/null
"$@" certify --root certified/root/root_private.pem --key certified/signing/signing_public.blob --serial 2 \
  --expires 2099-01-01T00:00:00Z certified/out >/dev/null
statement=$(ls certified/out/statements)
"$@" publish --key certified/signing/signing_private.pem --version 9 --created 2024-06-03 \
  --statement "certified/out/statements/$statement" --expires 2098-06-01T12:00:00Z \
  --mirror https://mirror-a.example/patch/ --mirror http://127.0.0.1:8080/patch/ game certified/out >/dev/null 2>&1
touch stamp
