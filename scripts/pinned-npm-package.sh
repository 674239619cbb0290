# Sourced by the fetch scripts: downloads one npm package tarball with
# `npm pack` (no install, no scripts) and checks it against its pinned
# hashes before anything of it is extracted.
#
#   pinned_npm_pack PACKAGE VERSION TARBALL SHA256 INTEGRITY WORKDIR
#
# leaves WORKDIR/TARBALL, or stops the script with a clear message.
pinned_npm_pack() {
  local pkg="$1" ver="$2" tgz="$3" sha256="$4" integrity="$5" work="$6"
  ( cd "$work" && npm pack "${pkg}@${ver}" --ignore-scripts --silent --cache "$work/npm-cache" >/dev/null )
  [[ -f "$work/$tgz" ]] || { echo "error: npm pack did not produce $tgz" >&2; exit 1; }

  local got_sha256 got_integrity
  got_sha256="$(sha256sum "$work/$tgz" | cut -d' ' -f1)"
  got_integrity="sha512-$(openssl dgst -sha512 -binary "$work/$tgz" | base64 -w0)"
  if [[ "$got_sha256" != "$sha256" || "$got_integrity" != "$integrity" ]]; then
    echo "error: the package ${pkg}@${ver} does not match its pinned hashes;" >&2
    echo "       refusing to build with it (sha256 $got_sha256)." >&2
    exit 1
  fi
}

# The common start of a fetch script: ends the script at once when DEST
# already holds this tarball's contents (its .stamp names the hash);
# otherwise leaves the checked tarball at $WORK/TARBALL, in a folder removed
# at exit, and an empty DEST for the caller to fill before it writes the
# stamp.
#
#   pinned_npm_fetch DEST PACKAGE VERSION TARBALL SHA256 INTEGRITY
pinned_npm_fetch() {
  local dest="$1" pkg="$2" ver="$3" tgz="$4" sha256="$5" integrity="$6"
  if [[ -f "$dest/.stamp" && "$(cat "$dest/.stamp")" == "$sha256" ]]; then
    exit 0
  fi
  mkdir -p "$(dirname "$dest")"
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  pinned_npm_pack "$pkg" "$ver" "$tgz" "$sha256" "$integrity" "$WORK"
  rm -rf "$dest" && mkdir -p "$dest"
}
