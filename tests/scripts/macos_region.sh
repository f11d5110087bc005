# Sourced by the script tests: macos_region FILE prints what a Mac runs of FILE, from its first line
# to the "fi" that closes its first top-level Darwin branch (the whole file if it has none, as a
# macOS-only script). Each printed line keeps its line number: "NUMBER:TEXT".
macos_region() {
  awk '
    /^if \[\[ "\$\(uname -s\)" == "Darwin" \]\]; then/ && !seen { seen = 1; inside = 1 }
    { print NR ":" $0 }
    inside && /^fi$/ { exit }
  ' "$1"
}
