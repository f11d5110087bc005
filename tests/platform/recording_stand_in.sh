#!/bin/sh
# Stands in for a system program in tests: writes each of its arguments followed by a NUL byte to
# $TV_RECORD_FILE (through a temporary name, so the file appears complete or not at all), after
# $TV_RECORD_DELAY seconds if set, and exits with $TV_RECORD_EXIT (default 0).
if [ -n "$TV_RECORD_DELAY" ]; then sleep "$TV_RECORD_DELAY"; fi
: "${TV_RECORD_FILE:?}"
printf '%s\0' "$@" > "$TV_RECORD_FILE.tmp" && mv "$TV_RECORD_FILE.tmp" "$TV_RECORD_FILE"
exit "${TV_RECORD_EXIT:-0}"
