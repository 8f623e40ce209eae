#!/usr/bin/env bash
# Writes the screenshot set under docs/screens/: the built-in player through two levels (a picture
# of every screen it passes: home, begin, picker, HUD in play, victory, garage), the settings
# panel, the HUD in play with a gun, the flamethrower and a blade, then a still of every catalogue
# car and every scenery. Deterministic: fixed seed, fixed frame time, fresh data.
#   scripts/screens.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:?usage: scripts/screens.sh BUILD_DIR [OUT_DIR]}
out=${2:-docs/screens}
game="$build/wreckyard"
[ -x "$game" ] || { echo "screens: $game is not built" >&2; exit 1; }
size=720x1280
rm -rf "$out"
mkdir -p "$out/play" "$out/cars" "$out/sceneries"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

"$game" --offscreen --window "$size" --autoplay --levels 2 --seed 1 --fixed-dt 0.0333333 \
  --snapshots "$out/play" --data-dir "$data" --ads watched >/dev/null

# The settings panel, opened by its button at the home screen's top left.
echo '{"events": [{"t": 1.0, "type": "down", "x": 70, "y": 1208}, {"t": 1.1, "type": "up", "x": 70, "y": 1208}]}' \
  >"$data/settings.json"
"$game" --offscreen --window "$size" --seed 1 --fixed-dt 0.0333333 --seconds 2.5 --data-dir "$data/settings" \
  --touch-script "$data/settings.json" --screenshot "$out/play/settings.png" >/dev/null

# The HUD in play with three weapon families: the machine gun, the flamethrower, the katana.
for weapon in 2 4 5; do
  "$game" --offscreen --window "$size" --autoplay --seed 1 --fixed-dt 0.0333333 --seconds 14 --weapon "$weapon" \
    --ads watched --data-dir "$data/weapon$weapon" --screenshot "$out/play/weapon$weapon.png" >/dev/null
done

for template in "$build"/resources/Vehicules/Cars/Car*.prefab.json; do
  name=$(basename "$template" .prefab.json)
  "$game" --offscreen --window "$size" --seed 1 --frames 20 --data-dir "$data" \
    --preview "Vehicules/Cars/$name" --screenshot "$out/cars/$name.png" >/dev/null
done
for template in "$build"/resources/Background/Background*.prefab.json; do
  name=$(basename "$template" .prefab.json)
  "$game" --offscreen --window "$size" --seed 1 --frames 5 --data-dir "$data" \
    --preview "Background/$name" --screenshot "$out/sceneries/$name.png" >/dev/null
done
echo "screens: $(find "$out" -name '*.png' | wc -l) pictures in $out"
