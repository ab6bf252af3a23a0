#!/usr/bin/env bash
# Runs a Windows test program under a Wine loader. It passes only when the program exited with
# status 0 and printed the test framework's closing success line: under Wine a program that
# crashed can still end with status 0, and one that ended early never prints that line.
#   run_test.sh LOADER PROGRAM [ARGUMENTS...]
set -u
loader=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT

# Into a file rather than a pipe: a Wine service process that the program started may keep its
# output open after the program has ended, and a pipe would then never reach its end.
"$loader" "$@" >"$output" 2>&1
status=$?
cat "$output"
if [ "$status" -ne 0 ]; then
  echo "run_test.sh: $(basename "$1") exited with status $status"
  exit 1
fi
if ! grep -q '^\[  PASSED  \] [0-9]* tests\{0,1\}\.' "$output"; then
  echo "run_test.sh: $(basename "$1") ended without the closing success line"
  exit 1
fi
