#!/usr/bin/env bash
# The menu entry and the AppStream file validate, with the validators'
# network checks left out (the package build has no network). The one
# warning let pass is the AppStream validator's (Debian 13 on) that the file
# names no homepage: the project has none yet (docs/HACKING.md).
#
# usage: metadata_test.sh DESKTOP_FILE METAINFO_FILE
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: metadata_test.sh DESKTOP_FILE METAINFO_FILE" >&2; exit 2; }
desktop=$1 metainfo=$2
rc=0

report=$(desktop-file-validate "$desktop" 2>&1) || rc=1
[ -z "$report" ] || { echo "$report"; rc=1; }
[ "$rc" -eq 0 ] && echo "ok: $desktop validates"

status=0
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || status=$?
echo "$report"
if grep -E '^[EW]: ' <<<"$report" | grep -qv ': url-homepage-missing$'; then
    echo "FAIL: $metainfo has errors or warnings" >&2
    rc=1
elif [ "$status" -ne 0 ] && ! grep -q ': url-homepage-missing$' <<<"$report"; then
    echo "FAIL: appstreamcli could not validate $metainfo (status $status)" >&2
    rc=1
else
    echo "ok: $metainfo validates"
fi
exit "$rc"
