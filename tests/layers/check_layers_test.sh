#!/usr/bin/env bash
# The layer check itself: on a small tree it passes the downward includes and fails on each kind
# of upward one, naming file, line and include. Usage: check_layers_test.sh <check_layers.sh>
set -uo pipefail
check=$1
tree=$(mktemp -d -t coiltrek-layers.XXXXXX)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

put() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "${@:2}" >"$tree/$1"; }
put platform/foundation/Log.h '#pragma once' '#include <string>' '#include "platform/foundation/Error.h"'
put platform/graphics/Renderer.cpp '#include "platform/graphics/Renderer.h"' '#include <SDL.h>' '#include "platform/foundation/Log.h"'
put platform/ui/render/Walk.cpp '#include "platform/ui/View.h"' '#include "platform/graphics/Renderer.h"'
put services/net/Client.cpp '#include "services/net/Client.h"' '#include "platform/net/Http.h"'
put game/world/Snake.cpp '#include "game/world/Snake.h"' '#include "platform/sprite/Sprite.h"' '#include "services/config/Skin.h"'
put game/scene/Scene.cpp '#include "game/world/Snake.h"' '#include "platform/graphics/Renderer.h"'
put screens/app/App.cpp '#include "game/scene/Scene.h"' '#include "screens/kit/Kit.h"'
put tools/gameserver/Server.cpp '#include <httplib.h>' '#include "services/util/Sign.h"'
put bench/x_bench.cpp '#include <SDL.h>' '#include "screens/app/App.h"' '#include "tests/game/Fixture.h"'
put tests/services/Client_test.cpp '#include "tools/gameserver/Server.h"' '#include "tests/support/platform/Probe.h"'
put tests/support/platform/Probe.h '#pragma once' '#include <SDL.h>' '#include "tests/support/TestEnvironment.h"'
out=$("$check" "$tree" 2>&1) || fail "a tree of downward includes fails the check: $out"

# Each planted include points up: file, line and include are named.
planted=(
  'platform/foundation/Log.h|4|#include "services/prefs/Prefs.h"'
  'platform/graphics/Renderer.cpp|4|#include "platform/ui/View.h"'
  'platform/graphics/Renderer.cpp|5|#include "platform/ui/render/Walk.h"'
  'services/net/Client.cpp|3|#include "screens/kit/Kit.h"'
  'game/world/Snake.cpp|4|#include <SDL.h>'
  'game/world/Snake.cpp|5|#include "platform/graphics/Renderer.h"'
  'game/world/Snake.cpp|6|#include "game/scene/Scene.h"'
  'game/scene/Scene.cpp|3|#include "screens/app/App.h"'
  'screens/app/App.cpp|3|#include <curl/curl.h>'
  'tools/gameserver/Server.cpp|3|  #  include "game/world/Snake.h"'
  'tests/services/Client_test.cpp|3|#include "tests/game/Fixture.h"'
  'tests/services/Client_test.cpp|4|#include "tests/platform/Probe.h"'
  'tests/support/platform/Probe.h|4|#include "services/net/Client.h"'
  'tests/support/platform/Probe.h|5|#include "tests/support/services/Reset.h"'
)
for p in "${planted[@]}"; do
  IFS='|' read -r file line text <<<"$p"
  printf '%s\n' "$text" >>"$tree/$file"
done
out=$("$check" "$tree" 2>&1) && fail "the check passed a tree with upward includes"
for p in "${planted[@]}"; do
  IFS='|' read -r file line text <<<"$p"
  want="$file:$line: #include $(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//' <<<"$text")"
  grep -qF -- "$want points up" <<<"$out" || fail "not reported: $want
$out"
done
[ "$(grep -c 'points up' <<<"$out")" -eq ${#planted[@]} ] || fail "other includes reported too:
$out"
echo "PASS"
