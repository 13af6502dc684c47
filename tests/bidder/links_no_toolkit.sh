#!/bin/bash
# links_no_toolkit.sh HEADLESS WINDOW: the headless bidder's executable loads no wxWidgets,
# GTK, gdk or X library, nor what only they bring (cairo, pango, pixman, epoxy...), nor
# libsecret and GLib (the keyring module brings them to a folder that keeps its secrets in the
# keyring). The same check on the window's executable must find them, so a pattern that
# matches nothing, or an ldd that prints nothing, cannot pass.
set -u
headless=$1
window=$2
toolkit='^[[:space:]]*lib(wx_|gtk|gdk|X[A-Za-z0-9]*\.so|xcb|cairo|pango|pixman|epoxy|atk|harfbuzz|fontconfig|freetype|secret-1|glib-2|gio-2|gobject-2)'

libraries_of() {
  ldd "$1" || { echo "ldd failed on $1" >&2; exit 1; }
}

headless_libraries=$(libraries_of "$headless")
grep -q 'libcurl' <<<"$headless_libraries" ||
  { echo "ldd of $headless names no libcurl: not the bidder" >&2; exit 1; }
if grep -E "$toolkit" <<<"$headless_libraries"; then
  echo "$headless loads the toolkit (the libraries above)" >&2
  exit 1
fi
grep -qE "$toolkit" <<<"$(libraries_of "$window")" ||
  { echo "the check finds no toolkit in $window either: the pattern is wrong" >&2; exit 1; }
echo "$headless: $(wc -l <<<"$headless_libraries") libraries, no toolkit"
