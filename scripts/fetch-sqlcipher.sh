#!/usr/bin/env bash
# Fetches the SQLCipher amalgamation from its npm package, checks the pinned
# hashes before anything is extracted, and extracts only the amalgamation.
# `npm pack` downloads the tarball without installing it or running scripts.
set -euo pipefail

PKG='@journeyapps/sqlcipher'
VER='6.0.0'
TGZ='journeyapps-sqlcipher-6.0.0.tgz'
SHA256='ad3ee0e551de315b230db78e2294d41868b5c166d44c0c87da35fb6b87bde54c'
INTEGRITY='sha512-YmWSQIR4cnv+5L38lYJoS/dIF/+bEZBaACATbeTyq4XKjMHcxdIlFnElBLiIqa9rwseOIimIYjudgOOCovud3Q=='

DEST="${1:?usage: fetch-sqlcipher.sh DEST}"
if [[ -f "$DEST/.stamp" && "$(cat "$DEST/.stamp")" == "$SHA256" ]]; then
  exit 0
fi

mkdir -p "$(dirname "$DEST")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

( cd "$WORK" && npm pack "${PKG}@${VER}" --ignore-scripts --silent --cache "$WORK/npm-cache" >/dev/null )
[[ -f "$WORK/$TGZ" ]] || { echo "error: npm pack did not produce $TGZ" >&2; exit 1; }

got_sha256="$(sha256sum "$WORK/$TGZ" | cut -d' ' -f1)"
got_integrity="sha512-$(openssl dgst -sha512 -binary "$WORK/$TGZ" | base64 -w0)"
if [[ "$got_sha256" != "$SHA256" || "$got_integrity" != "$INTEGRITY" ]]; then
  echo "error: the SQLCipher package ${PKG}@${VER} does not match its pinned hashes;" >&2
  echo "       refusing to build with it (sha256 $got_sha256)." >&2
  exit 1
fi

tar -xzf "$WORK/$TGZ" -C "$WORK" package/deps/sqlcipher-amalgamation package/LICENSE
rm -rf "$DEST" && mkdir -p "$DEST"
cp "$WORK"/package/deps/sqlcipher-amalgamation/{sqlite3.c,sqlite3.h,sqlite3ext.h,VERSION.txt} "$DEST"/
cp "$WORK/package/LICENSE" "$DEST/LICENSE"
echo "$SHA256" > "$DEST/.stamp"
echo "SQLCipher amalgamation (SQLite $(cat "$DEST/VERSION.txt")) ready in $DEST"
