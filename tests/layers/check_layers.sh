#!/usr/bin/env bash
# Reads every #include of the source tree and fails on one that points up a layer, naming the
# file, the line and the include. Usage: check_layers.sh <source root>
#
# Includes of the project are written from the root ("services/net/OVHTTPClient.h"), so the
# first folders of an include name its layer. A quoted include whose first folder is not one of
# the project's, or an include without a folder, is left alone (a library or a neighbour).
set -uo pipefail
root=${1:-.}
cd "$root" || exit 2

# Who may include what. A file follows the rule of the longest folder that holds it; it may
# include the folders listed (and what lies under them). `libs` stands for the libraries the
# platform wraps (SDL, libcurl, OpenSSL, X11): everything above talks to the platform instead.
rules='
platform/                    libs platform/
platform/graphics/           libs platform/foundation/ platform/graphics/ platform/sprite/
services/                    platform/ services/
game/                        platform/ services/ game/
game/world/                  platform/foundation/ platform/sprite/ platform/audio/ platform/net/ services/ game/world/
screens/                     platform/ services/ game/ screens/
tools/gameserver/            platform/ services/ tools/gameserver/
bench/                       libs platform/ services/ game/ screens/ tools/gameserver/ bench/ tests/
tests/support/               platform/ tests/support/TestEnvironment.h
tests/support/platform/      libs platform/ tests/support/TestEnvironment.h tests/support/platform/
tests/support/services/      libs platform/ services/ tools/gameserver/ tests/support/TestEnvironment.h tests/support/platform/ tests/support/services/
tests/support/game/          libs platform/ services/ game/ tools/gameserver/ tests/support/TestEnvironment.h tests/support/platform/ tests/support/services/ tests/support/game/
tests/support/screens/       libs platform/ services/ game/ screens/ tools/gameserver/ tests/support/
tests/platform/              libs platform/ tests/support/TestEnvironment.h tests/support/platform/ tests/platform/
tests/services/              libs platform/ services/ tools/gameserver/ tests/support/TestEnvironment.h tests/support/platform/ tests/support/services/ tests/services/
tests/game/                  libs platform/ services/ game/ tools/gameserver/ tests/support/TestEnvironment.h tests/support/platform/ tests/support/services/ tests/support/game/ tests/game/
tests/screens/               libs platform/ services/ game/ screens/ tools/gameserver/ tests/support/ tests/screens/
tests/tools/                 platform/ services/ tools/gameserver/ tests/support/TestEnvironment.h tests/support/platform/ tests/support/services/ tests/tools/
'
# Helpers shared by the tests of several folders live under tests/support/<layer>/ and follow
# that layer's tests (they may include what its tests may, and the helpers of the layers below);
# tests/support/ itself holds only the test main and the environment every test program sets
# up, which need nothing but the platform. A test folder includes no other test folder.
# platform/graphics/ is pixels, SDL and text: it knows nothing of the view tree (platform/ui/),
# whose drawing walk lives beside the views it walks (platform/ui/render/) and paints through it.
# game/world/ is the rules of the game: it draws nothing (no platform/graphics/, platform/ui/,
# SDL) and knows nothing of the scene that shows it.

folders=(platform services game screens tools/gameserver bench tests)
existing=()
for f in "${folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done
[ ${#existing[@]} -gt 0 ] || { echo "check_layers: no source folders under $root" >&2; exit 2; }

grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.inl' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${existing[@]}" |
  awk -v rules="$rules" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        m = split(lines[i], w, /[[:space:]]+/)
        if (m < 2 || w[1] == "") continue
        folder[++nf] = w[1]
        allowed[w[1]] = ""
        for (j = 2; j <= m; j++) if (w[j] != "") allowed[w[1]] = allowed[w[1]] " " w[j]
      }
      project["platform"] = project["services"] = project["game"] = project["screens"] = 1
      project["tools"] = project["bench"] = project["tests"] = 1
      bad = 0
    }
    {
      # grep prints file:line:text
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      inc = text
      sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", inc)
      angle = substr(inc, 1, 1) == "<"
      name = substr(inc, 2)
      sub(/[">].*/, "", name)

      rule = ""
      for (i = 1; i <= nf; i++)
        if (index(file, folder[i]) == 1 && length(folder[i]) > length(rule)) rule = folder[i]
      if (rule == "") next

      if (angle) {
        if (name !~ /^(SDL|SDL2\/|curl\/|openssl\/|X11\/)/) next
        if (index(allowed[rule] " ", " libs ")) next
        what = "a library the platform wraps"
      } else {
        top = name; sub(/\/.*/, "", top)
        if (!(top in project) || index(name, "/") == 0) next
        ok = 0
        m = split(allowed[rule], a, " ")
        for (j = 1; j <= m; j++) if (a[j] != "libs" && index(name, a[j]) == 1) ok = 1
        if (ok) next
        what = "a layer above it or beside it"
      }
      printf "%s:%s: #include %s points up (%s): files under %s may include only%s\n", file, line, inc, what, rule, allowed[rule]
      bad++
    }
    END {
      if (bad) { printf "%d include(s) point up a layer (rules: tests/layers/check_layers.sh, STYLE.md)\n", bad; exit 1 }
    }'
status=${PIPESTATUS[1]}
[ "$status" -eq 0 ] && echo "every include points down a layer"
exit "$status"
