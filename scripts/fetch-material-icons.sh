#!/usr/bin/env bash
# Fetches the Material Design icon SVGs from their npm package, checks the
# pinned hashes before anything is extracted, and keeps the SVG folders and
# the licence. `npm pack` downloads the tarball without running scripts.
set -euo pipefail
source "$(dirname "$0")/pinned-npm-package.sh"

PKG='@material-design-icons/svg'
VER='0.14.15'
TGZ='material-design-icons-svg-0.14.15.tgz'
SHA256='ad2e66e39dce7fd92a290b5dd8e8268cd0a471baa588f41b184782d6546202ed'
INTEGRITY='sha512-6nbjwGwyJnphwQUscJAYqw1Tk6+W8KvsgOAeyVgzIFXVsHfgX5XyplTUcZ29wbcTUysMMyCUi1LYpmFKA/e61g=='

DEST="${1:?usage: fetch-material-icons.sh DEST}"
pinned_npm_fetch "$DEST" "$PKG" "$VER" "$TGZ" "$SHA256" "$INTEGRITY"

tar -xzf "$WORK/$TGZ" -C "$WORK" package/filled package/outlined package/round package/LICENSE
cp -r "$WORK"/package/{filled,outlined,round,LICENSE} "$DEST"/
echo "$SHA256" > "$DEST/.stamp"
echo "Material Design icons ${VER} ready in $DEST"
