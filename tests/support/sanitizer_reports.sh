#!/bin/bash
# sanitizer_reports.sh COMMAND...: runs an end-to-end script of the
# sanitized build with every sanitizer report written to a file of its own,
# and fails when there is any. A script mostly ends its programs with a
# signal and does not look at how they exit, so their exit status alone
# would let a report pass.
set -uo pipefail
logs="$(mktemp -d /tmp/suite-sanitizer.XXXXXX)"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$logs/asan"
# The same path for both: GCC's UndefinedBehaviorSanitizer runtime sets the
# report path of both runtimes to its own when it reports.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$logs/asan"
# The suppressions used are listed in the same file: leave them out.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
"$@"
status=$?
reports=("$logs"/*)
if [[ -e "${reports[0]}" ]]; then
  for report in "${reports[@]}"; do
    echo "==== sanitizer report $(basename "$report")" >&2
    cat "$report" >&2
  done
  echo "FAIL: ${#reports[@]} sanitizer report(s)" >&2
  ((status != 0)) || status=1
fi
rm -rf "$logs"
exit "$status"
