#!/usr/bin/env bash
# Fetches the SQLCipher amalgamation from its npm package, checks the pinned
# hashes before anything is extracted, and extracts only the amalgamation.
# `npm pack` downloads the tarball without installing it or running scripts.
set -euo pipefail
source "$(dirname "$0")/pinned-npm-package.sh"

PKG='@journeyapps/sqlcipher'
VER='6.0.0'
TGZ='journeyapps-sqlcipher-6.0.0.tgz'
SHA256='ad3ee0e551de315b230db78e2294d41868b5c166d44c0c87da35fb6b87bde54c'
INTEGRITY='sha512-YmWSQIR4cnv+5L38lYJoS/dIF/+bEZBaACATbeTyq4XKjMHcxdIlFnElBLiIqa9rwseOIimIYjudgOOCovud3Q=='

DEST="${1:?usage: fetch-sqlcipher.sh DEST}"
pinned_npm_fetch "$DEST" "$PKG" "$VER" "$TGZ" "$SHA256" "$INTEGRITY"

tar -xzf "$WORK/$TGZ" -C "$WORK" package/deps/sqlcipher-amalgamation package/LICENSE
cp "$WORK"/package/deps/sqlcipher-amalgamation/{sqlite3.c,sqlite3.h,sqlite3ext.h,VERSION.txt} "$DEST"/
cp "$WORK/package/LICENSE" "$DEST/LICENSE"
echo "$SHA256" > "$DEST/.stamp"
echo "SQLCipher amalgamation (SQLite $(cat "$DEST/VERSION.txt")) ready in $DEST"
