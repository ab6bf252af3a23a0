#!/usr/bin/env bash
# Passes when a command fails and its output holds a given text: shows that the Windows test
# runner fails a test program that crashed or ended early, for the reason expected.
#   expect_failure.sh TEXT COMMAND [ARGUMENTS...]
set -u
expected=$1
shift
if output=$("$@" 2>&1); then
  printf '%s\n' "$output"
  echo "expect_failure.sh: the command passed; it should have failed"
  exit 1
fi
printf '%s\n' "$output"
if ! grep -qF -- "$expected" <<<"$output"; then
  echo "expect_failure.sh: the command failed, but its output lacks \"$expected\""
  exit 1
fi
echo "expect_failure.sh: failed as expected"
