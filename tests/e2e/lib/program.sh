#!/bin/sh
# What WebKitWebDriver starts: the program under test, its standard error kept for the case.
exec "$OSTRANE_E2E_PROGRAM_REAL" "$@" 2>>"$OSTRANE_E2E_STDERR"
