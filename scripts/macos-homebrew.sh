# Sourced by scripts/setup and scripts/test on macOS (bash 3.2). tv_use_homebrew makes Homebrew's
# tools reachable for the rest of the run: a fresh shell on Apple silicon often lacks /opt/homebrew/bin
# on PATH, so an installed Homebrew would seem missing. Where brew is not on PATH, its usual places are
# tried (TV_HOMEBREW_PLACES, by default Apple silicon's, then Intel's), and its prefix is put first on
# PATH. Returns 1 when there is no Homebrew.
tv_use_homebrew() {
  local brew_path="" place prefix
  if command -v brew >/dev/null 2>&1; then
    brew_path=$(command -v brew)
  else
    for place in ${TV_HOMEBREW_PLACES:-/opt/homebrew/bin/brew /usr/local/bin/brew}; do
      if [[ -x "$place" ]]; then
        brew_path=$place
        break
      fi
    done
  fi
  if [[ -z "$brew_path" ]]; then return 1; fi
  prefix=$("$brew_path" --prefix) || return 1
  case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) PATH="$prefix/bin:$prefix/sbin:$PATH"; export PATH ;;
  esac
  return 0
}
