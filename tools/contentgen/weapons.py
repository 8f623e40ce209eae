#!/usr/bin/env python3
"""Writes the weapon templates (resources/Weapons/WeaponN and resources/WeaponsV2/WeaponN), their
materials, effects and thrown-object templates.

Each weapon is a root carrying its family component with the weapon record's values, and a child
"Weapon" holding the model built from the built-in meshes, plus the named children its family looks
up ("ShootPoint", "FX", "Skin", "Projectile", "RotatingCannon"); guns and the flamethrower also get a
last child "HitPainter" carrying their paint-mark brush. A weapon root sits where the camera
sits; "Weapon" places the model low in the view, pointing along +Z at the car. Icons are pictures
generated at build time (tools/contentgen/WeaponIcons.cpp) under Weapons/Icons/<name>.

Tuning: a saloon's parts total about 900 hit points and a level ends at 80 % of them, so a starting
weapon carries 900 to 1300 points of damage in its magazine (the magazine grows by half on
creation) at a rate that spends it in 20 to 40 seconds of firing.
Run by hand after changing it; the output is committed. Deterministic.
"""
import json
import os

RES = os.path.join(os.path.dirname(__file__), "..", "..", "resources")
WEAPONS = os.path.join(RES, "Weapons")

# Part kinds (the weapon record's target lists).
BODY, DOOR, FRONT_GLASS, BACK_GLASS, SIDE_GLASS, SMALL_GLASS, HOOD, ROOF, TRUNK, WHEEL = range(10)
ALL, NONE, GLASS = 14, 15, 16
WEAPON_LAYER = 8  # outside every weapon ray's layers, so a weapon never hits itself

# Where the model sits under a weapon root placed at the camera: low in the view, about 0.9 m
# ahead, turned a little down towards the car.
HELD_POSITION = [0.1, -0.6, 0.85]
HELD_ROTATION = [5, -2, 0]


def write_json(path, data, indent=1):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=indent)
        f.write("\n")


MATERIALS = {
    "Steel": {"color": "#9AA2AC", "smoothness": 0.7},
    "DarkSteel": {"color": "#43474F", "smoothness": 0.6},
    "Gunmetal": {"color": "#2B2E34", "smoothness": 0.5},
    "Chrome": {"color": "#D3D8DE", "smoothness": 0.9},
    "Wood": {"color": "#A0683A", "smoothness": 0.2},
    "DarkWood": {"color": "#6E4526", "smoothness": 0.2},
    "Grip": {"color": "#3E3431", "smoothness": 0.1},
    "Leather": {"color": "#7E5538", "smoothness": 0.2},
    "Olive": {"color": "#5E7236", "smoothness": 0.3},
    "DarkOlive": {"color": "#44552A", "smoothness": 0.3},
    "Red": {"color": "#C8402F", "smoothness": 0.5},
    "Orange": {"color": "#E8892A", "smoothness": 0.4},
    "Yellow": {"color": "#F2C233", "smoothness": 0.4},
    "Brass": {"color": "#CFA43C", "smoothness": 0.8},
    "Purple": {"color": "#8A55D6", "smoothness": 0.6},
    "String": {"color": "#ECE8DC", "smoothness": 0.1},
    "Glow": {"color": "#5FD8F5", "emission": [0.35, 0.85, 1.0], "mode": "unlit"},
    "GreenGlow": {"color": "#7CF27A", "emission": [0.4, 1.0, 0.4], "mode": "unlit"},
}


def mat(name):
    return "Weapons/Materials/" + name


def write_materials():
    for name, data in MATERIALS.items():
        out = {"color": data["color"], "flat": True}
        out.update({k: v for k, v in data.items() if k != "color"})
        write_json(os.path.join(WEAPONS, "Materials", name + ".mat.json"), out, indent=2)


def r3(v):
    return [round(x, 4) for x in v]


def part(name, shape, material, pos, scale, rot=None, children=None, components=None, active=True, layer=None):
    o = {"name": name, "position": r3(pos), "scale": r3(scale),
         "components": [{"type": "MeshFilter", "mesh": "Builtin/" + shape},
                        {"type": "MeshRenderer", "materials": [mat(material)], "castShadows": False}]}
    if rot:
        o["rotation"] = r3(rot)
    if components:
        o["components"] += components
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    if layer is not None:
        o["layer"] = layer
    return o


def box(name, material, pos, scale, rot=None, **kw):
    return part(name, "Cube", material, pos, scale, rot, **kw)


def tube(name, material, pos, diameter, length, rot=(90, 0, 0), **kw):
    """A cylinder lying along +Z (the default turn), or along the turn given."""
    return part(name, "Cylinder", material, pos, [diameter, length, diameter], list(rot), **kw)


def ball(name, material, pos, diameter, **kw):
    return part(name, "Sphere", material, pos, [diameter] * 3, **kw)


def group(name, pos=(0, 0, 0), children=None, rot=None, active=True, components=None, scale=None, layer=None):
    o = {"name": name, "position": r3(pos)}
    if rot:
        o["rotation"] = r3(rot)
    if scale:
        o["scale"] = r3(scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    if layer is not None:
        o["layer"] = layer
    return o


# Effects -------------------------------------------------------------------------------------

def particles(**settings):
    ps = {"type": "ParticleSystem", "blend": 1, "shape": 3, "coneAngle": 20, "shapeRadius": 0.01}
    ps.update(settings)
    # Ranges are authored as {"min", "max"}; a plain number is a constant.
    for key in ("startLifetime", "startSpeed", "startSize", "startRotation"):
        if isinstance(ps.get(key), (int, float)):
            ps[key] = {"min": ps[key], "max": ps[key]}
    return ps


def one_shot(**settings):
    return particles(loop=False, duration=0.3, rateOverTime=0, stopAction=1, **settings)


FADE = [{"t": 0, "color": [1, 1, 1, 1]}, {"t": 1, "color": [1, 1, 1, 0]}]


def write_effects():
    fx = os.path.join(WEAPONS, "FX")
    write_json(os.path.join(fx, "ImpactHit.prefab.json"), group("ImpactHit", components=[one_shot(
        bursts=[{"time": 0, "count": 14}], startLifetime={"min": 0.15, "max": 0.35}, startSpeed={"min": 2, "max": 5},
        startSize={"min": 0.03, "max": 0.07}, startColor={"min": "#FFE08A", "max": "#FF9A3A"}, shape=2,
        gravityModifier=0.6, colorOverLifetime=FADE)]))
    write_json(os.path.join(fx, "ImpactGround.prefab.json"), group("ImpactGround", components=[one_shot(
        blend=0, bursts=[{"time": 0, "count": 10}], startLifetime={"min": 0.4, "max": 0.8},
        startSpeed={"min": 0.5, "max": 1.5}, startSize={"min": 0.12, "max": 0.25},
        startColor={"min": "#8A7A60C0", "max": "#B0A080C0"}, shape=2, drag=2,
        colorOverLifetime=FADE, sizeOverLifetime=[{"t": 0, "factor": 0.6}, {"t": 1, "factor": 1.6}])]))


def muzzle_flash(name="FX"):
    return group(name, active=False, components=[particles(
        rateOverTime=30, startLifetime=0.06, startSpeed=0.4, startSize={"min": 0.08, "max": 0.14},
        startColor={"min": "#FFE7A0", "max": "#FFB040"}, worldSpace=False, colorOverLifetime=FADE)])


def boost_glow(pos=(0, 0, 0)):
    return group("Boost", pos, active=False, components=[particles(
        rateOverTime=12, startLifetime=0.5, startSpeed=0.15, startSize={"min": 0.05, "max": 0.09}, shape=1,
        shapeRadius=0.12, startColor={"min": "#FFD24A", "max": "#FF7A2A"}, colorOverLifetime=FADE)])


def flame():
    """The flame: particles thrown along the nozzle, and an orange point light a little ahead of it
    that lights the burnt panel while the trigger is held (both shown and hidden with "Flame")."""
    glow = group("FlameLight", [0, 0, 1.2], components=[
        {"type": "Light", "lightType": 1, "color": "#FF8A3A", "intensity": 2.2, "range": 4.5}])
    return group("Flame", active=False, children=[glow], components=[particles(
        rateOverTime=90, startLifetime={"min": 0.25, "max": 0.4}, startSpeed={"min": 5, "max": 7}, coneAngle=8,
        startSize={"min": 0.08, "max": 0.16}, startColor={"min": "#FFD070", "max": "#FF5A1A"}, drag=1.5,
        gravityModifier=-0.3, colorOverLifetime=FADE,
        sizeOverLifetime=[{"t": 0, "factor": 0.5}, {"t": 1, "factor": 4}])])


def trail(color_a, color_b):
    return group("Trail", active=False, components=[particles(
        rateOverTime=40, startLifetime=0.2, startSpeed=0, startSize=0.06,
        startColor={"min": color_a, "max": color_b}, colorOverLifetime=FADE)])


def explosion():
    return group("Explosion", active=False, components=[one_shot(
        bursts=[{"time": 0, "count": 30}], startLifetime={"min": 0.3, "max": 0.7}, startSpeed={"min": 2, "max": 6},
        startSize={"min": 0.2, "max": 0.45}, startColor={"min": "#FFE08A", "max": "#FF4A1A"}, shape=1,
        shapeRadius=0.1, drag=3, colorOverLifetime=FADE,
        sizeOverLifetime=[{"t": 0, "factor": 0.6}, {"t": 1, "factor": 2.2}])])


# Models (metres; the muzzle or striking end towards +Z) -------------------------------------

def rifle_model():
    return [box("Receiver", "Gunmetal", [0, 0, 0], [0.05, 0.07, 0.24]),
            box("Stock", "Wood", [0, -0.015, -0.2], [0.045, 0.08, 0.18], [8, 0, 0]),
            box("Handguard", "Wood", [0, -0.005, 0.18], [0.055, 0.05, 0.14]),
            tube("Barrel", "DarkSteel", [0, 0.005, 0.32], 0.022, 0.2),
            box("Magazine", "Gunmetal", [0, -0.085, 0.06], [0.035, 0.11, 0.05], [-14, 0, 0]),
            box("Grip", "Wood", [0, -0.075, -0.06], [0.035, 0.09, 0.04], [18, 0, 0]),
            box("Sight", "DarkSteel", [0, 0.045, 0.02], [0.02, 0.02, 0.06])]


def machine_gun_model():
    return [box("Body", "Olive", [0, 0, 0], [0.08, 0.09, 0.3]),
            box("Stock", "Gunmetal", [0, -0.01, -0.24], [0.06, 0.08, 0.18]),
            tube("Jacket", "Gunmetal", [0, 0.01, 0.24], 0.05, 0.18),
            tube("Barrel", "DarkSteel", [0, 0.01, 0.4], 0.025, 0.22),
            box("Box", "DarkOlive", [0.0, -0.09, 0.04], [0.07, 0.09, 0.1]),
            box("Grip", "Grip", [0, -0.08, -0.08], [0.035, 0.09, 0.04], [18, 0, 0]),
            box("Carry", "Gunmetal", [0, 0.065, 0.02], [0.02, 0.03, 0.12])]


def rotary_model():
    barrels = [tube("Barrel%d" % i, "Steel", [0.028 * x, 0.028 * y, 0], 0.018, 0.36)
               for i, (x, y) in enumerate([(1, 0), (0.5, 0.87), (-0.5, 0.87), (-1, 0), (-0.5, -0.87), (0.5, -0.87)])]
    barrels += [tube("Clamp0", "Gunmetal", [0, 0, -0.1], 0.09, 0.02), tube("Clamp1", "Gunmetal", [0, 0, 0.14], 0.09, 0.02)]
    return [box("Housing", "Gunmetal", [0, 0, -0.12], [0.12, 0.12, 0.2]),
            tube("Motor", "DarkSteel", [0, 0, 0.0], 0.08, 0.06),
            box("Handle", "Orange", [0, 0.09, -0.12], [0.03, 0.03, 0.14]),
            box("Grip", "Grip", [0, -0.1, -0.16], [0.04, 0.1, 0.05], [12, 0, 0]),
            group("RotatingCannon", [0, 0, 0.2], barrels)]


def pistol_model(material="DarkSteel", silencer=False):
    parts = [box("Slide", material, [0, 0.02, 0.02], [0.035, 0.04, 0.17]),
             box("Frame", "Gunmetal", [0, -0.005, 0.0], [0.032, 0.025, 0.13]),
             box("Grip", "Grip", [0, -0.06, -0.045], [0.03, 0.1, 0.045], [15, 0, 0]),
             box("Guard", "Gunmetal", [0, -0.03, 0.02], [0.01, 0.02, 0.05]),
             box("Sight", "Gunmetal", [0, 0.045, 0.08], [0.008, 0.01, 0.01])]
    if silencer:
        parts.append(tube("Silencer", "Gunmetal", [0, 0.02, 0.19], 0.03, 0.16))
    return parts


def sniper_model():
    return [box("Receiver", "Olive", [0, 0, 0], [0.045, 0.06, 0.3]),
            box("Stock", "DarkOlive", [0, -0.02, -0.25], [0.04, 0.09, 0.2]),
            tube("Barrel", "DarkSteel", [0, 0.005, 0.35], 0.018, 0.4),
            tube("Scope", "Gunmetal", [0, 0.06, 0.02], 0.035, 0.2),
            box("Grip", "DarkOlive", [0, -0.07, -0.09], [0.032, 0.08, 0.04], [18, 0, 0]),
            box("Bolt", "Steel", [0.035, 0.01, -0.05], [0.03, 0.012, 0.012])]


def flamethrower_model():
    return [tube("Tank", "Red", [0, 0, -0.05], 0.1, 0.26),
            tube("Nozzle", "DarkSteel", [0, 0.01, 0.2], 0.03, 0.26),
            tube("Tip", "Gunmetal", [0, 0.01, 0.34], 0.05, 0.04),
            box("Grip", "Grip", [0, -0.09, -0.02], [0.035, 0.09, 0.04], [15, 0, 0]),
            ball("Valve", "Yellow", [0, 0.07, -0.12], 0.04)]


def cannon_skin():
    return [tube("Tube", "Gunmetal", [0, 0, 0.05], 0.11, 0.42),
            tube("Muzzle", "DarkSteel", [0, 0, 0.27], 0.13, 0.04),
            ball("Breech", "Gunmetal", [0, 0, -0.17], 0.12),
            box("Carriage", "Wood", [0, -0.08, -0.02], [0.12, 0.05, 0.3]),
            tube("WheelL", "DarkWood", [-0.08, -0.1, -0.02], 0.12, 0.02, rot=(0, 0, 90)),
            tube("WheelR", "DarkWood", [0.08, -0.1, -0.02], 0.12, 0.02, rot=(0, 0, 90))]


def crossbow_skin():
    return [box("Stock", "Wood", [0, 0, -0.05], [0.04, 0.04, 0.36]),
            box("Butt", "DarkWood", [0, -0.03, -0.22], [0.045, 0.07, 0.08]),
            box("LimbL", "Gunmetal", [-0.11, 0, 0.1], [0.2, 0.02, 0.025], [0, 20, 0]),
            box("LimbR", "Gunmetal", [0.11, 0, 0.1], [0.2, 0.02, 0.025], [0, -20, 0]),
            box("String", "String", [0, 0.0, 0.05], [0.4, 0.006, 0.006]),
            box("Trigger", "Gunmetal", [0, -0.04, -0.08], [0.01, 0.04, 0.015])]


def raygun_skin():
    return [ball("Body", "Purple", [0, 0, -0.02], 0.1),
            tube("Emitter", "Chrome", [0, 0, 0.1], 0.035, 0.14),
            tube("Ring0", "Steel", [0, 0, 0.06], 0.07, 0.012), tube("Ring1", "Steel", [0, 0, 0.12], 0.06, 0.012),
            ball("Tip", "GreenGlow", [0, 0, 0.18], 0.035),
            box("Grip", "Gunmetal", [0, -0.07, -0.04], [0.03, 0.09, 0.04], [15, 0, 0])]


def energy_skin():
    return [box("Body", "DarkSteel", [0, 0, -0.02], [0.08, 0.08, 0.3]),
            box("Coil", "Glow", [0, 0.045, -0.02], [0.03, 0.02, 0.18]),
            tube("Barrel", "Gunmetal", [0, 0, 0.17], 0.05, 0.12),
            box("Grip", "Gunmetal", [0, -0.08, -0.08], [0.035, 0.09, 0.045], [15, 0, 0]),
            box("Stock", "Gunmetal", [0, -0.01, -0.2], [0.05, 0.07, 0.08])]


def bow_skin():
    return [box("Handle", "Leather", [0, 0, 0], [0.03, 0.1, 0.03]),
            box("LimbTop", "Wood", [0, 0.18, -0.03], [0.025, 0.28, 0.02], [-12, 0, 0]),
            box("LimbBottom", "Wood", [0, -0.18, -0.03], [0.025, 0.28, 0.02], [12, 0, 0]),
            bow_string([0, 0, -0.07])]


def bow_string(pos):
    """The string is a generated cord drawn back at its middle, with a blend shape that straightens
    it: the bow weighs the shape by its charge (100 at rest, 0 at full draw)."""
    return {"name": "String", "position": r3(pos),
            "components": [{"type": "MeshFilter", "mesh": "Weapons/Meshes/BowString"},
                           {"type": "SkinnedMeshRenderer", "materials": [mat("String")], "castShadows": False}]}


def hammer_model():
    # Origin at the striking face; the handle runs back towards the player.
    return [box("Head", "DarkSteel", [0, 0, 0.0], [0.06, 0.06, 0.12], [90, 0, 0]),
            box("Handle", "Wood", [0, 0, -0.2], [0.025, 0.025, 0.36]),
            box("Grip", "Grip", [0, 0, -0.33], [0.03, 0.03, 0.1])]


def sledgehammer_model():
    return [box("Head", "Gunmetal", [0, 0, 0.0], [0.1, 0.22, 0.1]),
            box("Handle", "Wood", [0, 0, -0.3], [0.03, 0.03, 0.55]),
            box("Grip", "Grip", [0, 0, -0.52], [0.036, 0.036, 0.12])]


def bat_model():
    return [tube("Barrel", "Wood", [0, 0, -0.05], 0.065, 0.3),
            tube("Taper", "Wood", [0, 0, -0.27], 0.042, 0.2),
            tube("Handle", "Grip", [0, 0, -0.42], 0.03, 0.14),
            tube("Knob", "Grip", [0, 0, -0.5], 0.045, 0.02)]


def crowbar_model():
    return [tube("Shaft", "Red", [0, 0, -0.2], 0.022, 0.45),
            box("Claw", "Red", [0, -0.03, 0.02], [0.022, 0.07, 0.025], [35, 0, 0]),
            box("Heel", "Red", [0, 0.02, -0.42], [0.022, 0.05, 0.02], [-30, 0, 0])]


def glassbreaker_model():
    return [box("Head", "Red", [0, 0, 0], [0.05, 0.05, 0.1], [90, 0, 0]),
            part("Spike", "Cylinder", "Steel", [0, 0, 0.02], [0.015, 0.05, 0.015], [90, 0, 0]),
            box("Handle", "Orange", [0, 0, -0.14], [0.035, 0.035, 0.22]),
            box("Cutter", "DarkSteel", [0, -0.02, -0.27], [0.01, 0.03, 0.03])]


def screwdriver_model():
    # Standing along +Y, the blade's tip at y = 0.26: a jab turns the copy so that +Y runs into the
    # surface and ends 0.2 short of the touched point, so the blade sinks in by a few centimetres.
    # Large enough to read from the touch weapons' viewing distance.
    up = (0, 0, 0)
    return [box("Tip", "Steel", [0, 0.245, 0], [0.016, 0.03, 0.005]),
            tube("Shaft", "Chrome", [0, 0.145, 0], 0.014, 0.19, rot=up),
            tube("Ferrule", "Orange", [0, 0.045, 0], 0.05, 0.02, rot=up),
            tube("Handle", "Yellow", [0, -0.025, 0], 0.055, 0.13, rot=up),
            ball("Cap", "Orange", [0, -0.09, 0], 0.055)]


def katana_model():
    return [box("Blade", "Chrome", [0, 0, 0.1], [0.006, 0.035, 0.6]),
            box("Edge", "Steel", [0, -0.02, 0.1], [0.004, 0.008, 0.6]),
            tube("Guard", "Brass", [0, 0, -0.21], 0.07, 0.01),
            tube("Handle", "Grip", [0, 0, -0.3], 0.03, 0.17)]


def chainsaw_model():
    return [box("Motor", "Orange", [0, 0, -0.12], [0.1, 0.12, 0.2]),
            box("Bar", "Steel", [0, 0, 0.12], [0.015, 0.06, 0.32]),
            box("Chain", "DarkSteel", [0, 0, 0.12], [0.018, 0.07, 0.3]),
            box("Handle", "Gunmetal", [0, 0.09, -0.1], [0.025, 0.025, 0.14]),
            box("Rear", "Gunmetal", [0, -0.01, -0.25], [0.03, 0.05, 0.06])]


def grenade_skin():
    return [ball("Shell", "Olive", [0, 0, 0], 0.09),
            tube("Fuse", "DarkSteel", [0, 0.05, 0], 0.03, 0.03, rot=(0, 0, 0)),
            box("Lever", "Steel", [0.02, 0.04, 0], [0.012, 0.06, 0.012], [0, 0, -25])]


def knife_skin():
    return [box("Blade", "Chrome", [0, 0, 0.05], [0.004, 0.028, 0.13]),
            box("Guard", "DarkSteel", [0, 0, -0.02], [0.008, 0.04, 0.01]),
            box("Handle", "Leather", [0, 0, -0.07], [0.016, 0.022, 0.09])]


def axe_skin():
    return [box("Handle", "Wood", [0, 0, -0.06], [0.022, 0.022, 0.3]),
            box("Head", "Steel", [0, 0.04, 0.08], [0.012, 0.1, 0.06]),
            box("Back", "DarkSteel", [0, -0.015, 0.08], [0.018, 0.03, 0.03])]


# Families ------------------------------------------------------------------------------------

def record(fix_id, icon, unlock, damage, rate, magazine, zoom, target=(ALL,), cam_shake=0.05, power=0.3, rng=0.4,
           zone=False, highlight=None, drop_wheel=False):
    r = {"fixID": fix_id, "unlockLevel": unlock, "zoom": zoom, "reloadDelai": 1.0, "nbMaxMunition": magazine,
         "camShake": cam_shake, "unlockSprite": "Weapons/Icons/" + icon, "attackSpeed": rate,
         "deformationPower": power, "deformationRange": rng, "zoneDestruction": zone, "target": list(target),
         "highLightAPart": highlight is not None, "highLightTarget": highlight if highlight is not None else NONE,
         "damage": damage, "isDropWheel": drop_wheel, "_weapon": "Weapon"}
    return r


def root(name, component, children):
    return {"name": name, "components": [component], "children": children}


def held(children, pos=HELD_POSITION, rot=HELD_ROTATION):
    return group("Weapon", pos, children, rot=rot)


# Paint marks left where shots land: the brush's size is the mark's diameter in metres on the
# struck part; its picture (generated, tools/contentgen/Brushes.cpp) gives the shape and shading,
# its colour tints it. The painter sits on its own child, after the model ("Weapon" stays first).
BULLET_HOLE = {"size": 0.07, "color": "#2B2724", "texture": "Weapons/Brushes/BulletHole"}
SCORCH = {"size": 0.45, "color": [0.05, 0.04, 0.035, 0.85], "texture": "Weapons/Brushes/Scorch"}


def painter(brush, size=None):
    b = dict(brush)
    if size is not None:
        b["size"] = size
    return group("HitPainter", components=[{"type": "HitPainter", "brush": b}])


def gun(name, rec, model, muzzle_z, window_damage, strength=1.0, rotary=False, hole=None):
    c = {"type": "Gun", **rec, "fxImpactHit": "@Weapons/FX/ImpactHit", "fxImpactGround": "@Weapons/FX/ImpactGround",
         "fxBoost": "Weapon/Boost", "windowDamage": window_damage, "deflateTire": True,
         "weaponStrengthAnimation": strength, "weaponSkin": "Weapon", "shootPoint": "Weapon/ShootPoint",
         "_nuseleFX": "Weapon/ShootPoint/FX"}
    if rotary:
        c["_rotatingCanon"] = "Weapon/RotatingCannon"
    return root(name, c, [held(model + [group("ShootPoint", [0, 0.005, muzzle_z], [muzzle_flash()]), boost_glow()]),
                          painter(BULLET_HOLE, hole)])


def flamethrower(name, rec):
    c = {"type": "FlameThrower", **rec, "weaponSkin": "Weapon", "shootPoint": "Weapon/ShootPoint",
         "fireFX": "Weapon/ShootPoint/Flame", "fxBoost": "Weapon/Boost"}
    return root(name, c, [held(flamethrower_model() + [group("ShootPoint", [0, 0.01, 0.37], [flame()]), boost_glow()]),
                          painter(SCORCH)])


def projectile(shape, material, size, damage, stick=False, raygun=False, force_destroy=False, trail_colors=None,
               children=None):
    """The loaded projectile: a model with its collider and the authored Projectile values.

    A "Shaft" (a bolt, an arrow) is `size` = [thickness, length]: the projectile itself is not
    turned (it is fired with the muzzle's rotation and sinks along its forward when it sticks), so
    the shaft runs along its forward axis, with a steel head in front and coloured fletching behind.
    """
    kids = list(children or [])
    fx = None
    if trail_colors:
        kids.append(trail(*trail_colors))
        fx = "Weapon/Skin/Projectile/Trail"
    comps = [{"type": "Projectile", "damage": damage, "foceDestroy": force_destroy, "detachable": stick, "fx": fx}]
    if raygun:
        comps.append({"type": "ProjectileRaygun"})
    if shape == "Shaft":
        thickness, length = size
        shaft = [tube("Shaft", material, [0, 0, 0], 1.0, 1.0),
                 part("Head", "Cube", "Steel", [0, 0, 0.56], [2.2, 2.2, 0.14], [0, 0, 45]),
                 box("VaneV", "Red", [0, 0, -0.42], [0.25, 3.5, 0.16]),
                 box("VaneH", "Red", [0, 0, -0.42], [3.5, 0.25, 0.16])]
        # The head is what strikes: a ball of about the shaft's thickness just behind the tip, swept
        # like a bullet's (a collider along the whole shaft catches roof edges it only grazes).
        head = {"type": "SphereCollider", "center": [0, 0, 0.4], "radius": round(thickness * 0.6 / length, 4)}
        return group("Projectile", scale=[thickness, thickness, length], children=shaft + kids,
                     components=[head] + comps, layer=WEAPON_LAYER)
    collider = ({"type": "SphereCollider", "radius": 0.5} if shape == "Sphere" else {"type": "BoxCollider"})
    return part("Projectile", shape, material, [0, 0, 0], size, children=kids, components=[collider] + comps,
                layer=WEAPON_LAYER)


def place(obj, pos):
    obj["position"] = r3(pos)
    return obj


def canon(name, rec, skin, shot, shot_pos, muzzle_z, power, stay=False, destroy=True, kind="Canon", extra=None):
    c = {"type": kind, **rec, "projectilPower": power, "projectil": "Weapon/Skin/Projectile",
         "_skin": "Weapon/Skin", "_shootPoint": "Weapon/ShootPoint", "stayOnCar": stay, "destroy": destroy}
    c.update(extra or {})
    skin_children = skin + [place(shot, shot_pos)]
    extra_children = []
    if kind == "LoadingWeapon":
        extra_children.append(group("ChargeFX", [0, 0, muzzle_z], active=False, components=[particles(
            rateOverTime=40, startLifetime=0.3, startSpeed=-0.3, startSize={"min": 0.02, "max": 0.05}, shape=1,
            shapeRadius=0.08, emitFromSurface=True, startColor={"min": "#9FEFFF", "max": "#3FB8F0"},
            colorOverLifetime=FADE)]))
    return root(name, c, [held([group("Skin", children=skin_children), group("ShootPoint", [0, 0, muzzle_z])]
                               + extra_children)])


# A strike leaves a grey scuff where the head landed.
SCUFF = {"size": 0.14, "color": [0.18, 0.17, 0.16, 0.55], "texture": "Weapons/Brushes/Scorch"}


# A touch weapon's model in the hand between strikes (the game's WeaponAtRest, after the model the
# strikes copy inside "Weapon"; poses in the camera lens's space): low on the right of the view, its
# striking end up and forward, the handle running off the bottom corner. Striking weapons have
# their striking face at the origin and the handle along -Z; the jabber stands along +Y.
REST_STRIKER = ([0.17, -0.27, 0.9], [-38, -28, 10])
REST_JABBER = ([0.13, -0.33, 0.62], [58, -15, 0])


def at_rest(model, pose):
    pos, rot = pose
    return group("Rest", components=[{"type": "WeaponAtRest"}], children=[group("Model", pos, model, rot=rot)])


def melee(name, rec, model, strength=1.0, height=0.3, y=0.2, kind="MeleWeapons"):
    """The model is one object, the first child of "Weapon": each strike or cut swings a copy of
    it; a second copy rests in the hand between strikes. Striking weapons also carry a painter for
    their scuffs."""
    c = {"type": kind, **rec, "weaponStrengthAnimation": strength, "weaponSkin": "Weapon/" + name}
    children = [group("Weapon", children=[group(name, children=model), at_rest(model, REST_STRIKER)])]
    if kind == "MeleWeapons":
        c.update({"weaponHeight": height, "weaponY": y, "special": False})
        children.append(painter(SCUFF))
    return root(name, c, children)


# A stab leaves a small dark puncture where the blade went in.
PUNCTURE = {"size": 0.035, "color": "#1C1917", "texture": "Weapons/Brushes/BulletHole"}


def deflate(name, rec, model_name, model, strength=0.6, stay=True):
    """The model is the first child of "Weapon" (hidden; each jab moves a copy of it), with a box
    collider around it for the copies that bounce off; the painter marks where a jab sticks."""
    c = {"type": "DeflateTireWeapon", **rec, "weaponStrengthAnimation": strength, "isStayOnCar": stay,
         "weaponSkin": "Weapon/" + model_name}
    skin = group(model_name, children=model, layer=WEAPON_LAYER,
                 components=[{"type": "BoxCollider", "center": [0, 0.085, 0], "size": [0.055, 0.375, 0.055]}])
    return root(name, c, [group("Weapon", children=[skin, at_rest(model, REST_JABBER)]), painter(PUNCTURE)])


def thrown(name, rec, thrown_template, hand_model):
    c = {"type": "ThrowWeapon", **rec, "pfProjectile": "@Weapons/Projectiles/" + thrown_template,
         "weaponSkin": "Weapon"}
    return root(name, c, [held([group("Hand", children=hand_model)], pos=[0.12, -0.55, 0.8], rot=[0, -20, 0])])


def write_thrown_templates():
    """The objects ThrowWeapon throws: a rigid body (gravity off until thrown), a collider, a "Skin"."""
    def template(name, skin, collider, values, extra_children=()):
        comps = [{"type": "Rigidbody", "mass": 1.0, "useGravity": False, "isKinematic": True},
                 collider, {"type": "ThrowProjectile", **values, "_skin": "Skin", "_rb": "."}]
        return {"name": name, "layer": WEAPON_LAYER, "components": comps,
                "children": [group("Skin", children=skin)] + list(extra_children)}
    folder = os.path.join(WEAPONS, "Projectiles")
    write_json(os.path.join(folder, "Grenade.prefab.json"), template(
        "Grenade", grenade_skin(), {"type": "SphereCollider", "radius": 0.05},
        {"strengthAnimation": 1.5, "lifeTime": 3.0, "curvePower": 0.8, "delay": 0.55, "invertCurve": False,
         "curveEase": 0, "penetrate": False, "alwaysHit": True, "destroySkin": True, "damage": 20,
         "fxImpactHit": "Explosion"}, [explosion()]))
    write_json(os.path.join(folder, "ThrowingKnife.prefab.json"), template(
        "ThrowingKnife", knife_skin(), {"type": "BoxCollider", "center": [0, 0, 0.03], "size": [0.02, 0.03, 0.24]},
        {"strengthAnimation": 0.8, "lifeTime": 0.0, "curvePower": 0.3, "delay": 0.35, "invertCurve": True,
         "curveEase": 0, "penetrate": True, "alwaysHit": False, "destroySkin": False, "damage": 10}))
    write_json(os.path.join(folder, "Axe.prefab.json"), template(
        "Axe", axe_skin(), {"type": "BoxCollider", "center": [0, 0.02, 0.0], "size": [0.03, 0.12, 0.32]},
        {"strengthAnimation": 1.2, "lifeTime": 0.0, "curvePower": 0.5, "delay": 0.45, "invertCurve": True,
         "curveEase": 0, "penetrate": True, "alwaysHit": False, "destroySkin": False, "damage": 15}))


# The weapons ---------------------------------------------------------------------------------

GUN_ZOOM, TOUCH_ZOOM, THROW_ZOOM = -8.0, -7.0, -7.5
GLASSES = (FRONT_GLASS, BACK_GLASS, SIDE_GLASS, SMALL_GLASS)


def weapons():
    """(folder, file index, template) for every weapon, in catalogue order."""
    w = []
    add = lambda folder, t: w.append((folder, sum(1 for f, _, _ in w if f == folder), t))
    # 0: the starting rifle, aimed at every part: 90 shots of 12 in about 20 s of firing.
    add("Weapons", gun("Riffle", record("0", "riffle", 0, 12, 0.2, 60, GUN_ZOOM), rifle_model(), 0.43, 20))
    add("Weapons", melee("Bat", record("1", "bat", 2, 22, 0.4, 0, TOUCH_ZOOM, power=0.5, rng=0.5), bat_model()))
    add("Weapons", gun("MachineGun", record("2", "machinegun", 3, 8, 0.1, 100, GUN_ZOOM, cam_shake=0.04),
                       machine_gun_model(), 0.52, 14))
    add("Weapons", canon("Canon", record("3", "canon", 4, 45, 0.9, 20, GUN_ZOOM, cam_shake=0.12, power=0.8, rng=0.7,
                                         zone=True),
                         cannon_skin(), projectile("Sphere", "Gunmetal", [0.08] * 3, 45,
                                                   trail_colors=("#C0C0C0A0", "#808080A0")),
                         [0, 0, 0.3], 0.32, 2600, destroy=True))
    add("Weapons", flamethrower("FlameThrower", record("4", "flamethrower", 5, 3, 0.05, 300, GUN_ZOOM, cam_shake=0.02,
                                                       power=0.1, rng=0.3)))
    add("Weapons", melee("Katana", record("5", "katana", 6, 30, 0.5, 30, TOUCH_ZOOM), katana_model(), kind="CutWeapon"))
    add("Weapons", canon("CrossBow", record("6", "crossBow", 7, 35, 0.7, 25, GUN_ZOOM, power=0.4, rng=0.3),
                         crossbow_skin(), projectile("Shaft", "DarkWood", [0.016, 0.24], 35, stick=True),
                         [0, 0.025, 0.05], 0.16, 1800, stay=True, destroy=False))
    # 7: the starting hammer, with a magazine: 60 strikes of 20.
    add("Weapons", melee("Hammer", record("7", "hammer", 0, 20, 0.35, 40, TOUCH_ZOOM, power=0.6, rng=0.45),
                         hammer_model()))
    add("Weapons", thrown("Grenade", record("8", "grenade", 8, 40, 0.8, 15, THROW_ZOOM, cam_shake=0.15, power=1.0,
                                            rng=1.2, zone=True), "Grenade", grenade_skin()))
    add("Weapons", gun("Minigun", record("9", "rotary_machinegun", 9, 6, 0.06, 200, GUN_ZOOM, cam_shake=0.03),
                       rotary_model(), 0.4, 10, rotary=True))
    # 10: glass only, so its magazine runs out and the level goes on with another weapon once the
    # glass is gone (glass is about a quarter of a car's health).
    add("Weapons", melee("GlassBreaker", record("10", "glassbreaker", 1, 25, 0.3, 16, TOUCH_ZOOM, target=GLASSES,
                                                 highlight=GLASS), glassbreaker_model()))
    # 11: the starting stabbing weapon: jabs anything, tyres go flat; its highlight shows the wheels.
    add("Weapons", deflate("Screwdriver", record("11", "screwdriver", 0, 14, 0.3, 50, TOUCH_ZOOM, power=0.3, rng=0.25,
                                                 highlight=WHEEL), "Screwdriver", screwdriver_model()))
    add("Weapons", canon("Pistol", record("12", "pistol", 10, 18, 0.35, 40, GUN_ZOOM),
                         pistol_model("Steel"), projectile("Sphere", "Brass", [0.02] * 3, 18,
                                                           trail_colors=("#FFE7A0C0", "#FFB040C0")),
                         [0, 0.02, 0.1], 0.11, 2500, destroy=True))
    add("Weapons", thrown("ThrowingKnives", record("13", "throwingknife", 11, 22, 0.35, 40, THROW_ZOOM, power=0.3,
                                                    rng=0.3), "ThrowingKnife", knife_skin()))
    # 14: each hit takes a whole part, hence the short magazine and slow rate.
    add("Weapons", canon("Raygun", record("14", "raygun", 12, 30, 1.2, 8, GUN_ZOOM, cam_shake=0.08),
                         raygun_skin(), projectile("Sphere", "GreenGlow", [0.04] * 3, 30, raygun=True, force_destroy=True,
                                                   trail_colors=("#7CF27AC0", "#2FCF4AC0")),
                         [0, 0, 0.2], 0.2, 2200, destroy=True))
    add("Weapons", canon("EnergyGun", record("15", "energygun", 13, 60, 1.0, 15, GUN_ZOOM, cam_shake=0.12, power=0.9,
                                             rng=0.8, zone=True),
                         energy_skin(), projectile("Sphere", "Glow", [0.06] * 3, 60,
                                                   trail_colors=("#9FEFFFC0", "#3FB8F0C0")),
                         [0, 0, 0.26], 0.26, 1000, kind="LoadingWeapon",
                         extra={"projectilPowerMax": 3000, "onLoadEffect": "Weapon/ChargeFX"}))
    add("Weapons", canon("Bow", record("16", "bow", 14, 40, 1.0, 25, GUN_ZOOM, power=0.4, rng=0.3),
                         bow_skin(), projectile("Shaft", "Wood", [0.012, 0.4], 40, stick=True),
                         [0, 0, 0.05], 0.2, 600, stay=True, destroy=False, kind="Arc",
                         extra={"projectilPowerMax": 2500, "skinnedMeshRenderer": "Weapon/Skin/String"}))
    # Held back in this build (the catalogue withholds 17, 18, 19 and the second list).
    add("Weapons", gun("SilencedPistol", record("17", "silencedpistol", 15, 16, 0.3, 50, GUN_ZOOM, cam_shake=0.03),
                       pistol_model(silencer=True), 0.28, 24))
    add("Weapons", melee("SledgeHammer", record("18", "sledgehammer", 16, 40, 0.7, 0, TOUCH_ZOOM, cam_shake=0.12,
                                                power=1.0, rng=0.8, zone=True), sledgehammer_model(), height=0.4, y=0.3))
    add("Weapons", melee("Chainsaw", record("19", "chainsaw", 17, 35, 0.3, 50, TOUCH_ZOOM), chainsaw_model(),
                         kind="CutWeapon"))
    add("WeaponsV2", thrown("Axe", record("2V0", "axe", 18, 30, 0.5, 30, THROW_ZOOM, power=0.5, rng=0.4), "Axe",
                            axe_skin()))
    add("WeaponsV2", gun("SniperRiffle", record("2V1", "sniperriffle", 19, 50, 1.0, 15, GUN_ZOOM, cam_shake=0.1,
                                                 power=0.8, rng=0.5), sniper_model(), 0.56, 50, strength=2.0,
                           hole=0.1))
    add("WeaponsV2", melee("Crowbar", record("2V2", "crowbar", 20, 26, 0.4, 0, TOUCH_ZOOM, power=0.5, rng=0.4),
                           crowbar_model()))
    return w


def main():
    write_materials()
    write_effects()
    write_thrown_templates()
    for folder, index, template in weapons():
        write_json(os.path.join(RES, folder, "Weapon%d.prefab.json" % index), template)


if __name__ == "__main__":
    main()
