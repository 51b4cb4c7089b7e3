#!/usr/bin/env bash
# A stand-in for a browser that must not be started: appends its arguments to
# the file named by its first argument and does nothing else.
record=$1
shift
printf '%s\n' "$*" >>"$record"
