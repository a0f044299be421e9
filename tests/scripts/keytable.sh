#!/bin/bash
# The README's key tables and the manual page's KEYS AND MOUSE section hold
# exactly what the editor's key table gives.
set -eu
ostrel=$1
source=$2
"$(dirname "$ostrel")/tools/keytable" --check "$source/README.md" "$source/dist/ostrel.6"
