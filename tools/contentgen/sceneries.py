#!/usr/bin/env python3
"""Writes the scenery templates (resources/Background/BackgroundN.prefab.json) and their materials.

Each scenery is a place around the turning platform: a ground tagged "Ground" on layer 10, the
platform named "platform" (centred where the car stands, 3 m in front of the origin), a
"Characters" group of place markers for the crowd, a "Fence", props, and its own light.
Run by hand after changing it; the output is committed. Deterministic (fixed seeds).
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "Background")
CAR_Z = 0.0


def material(name, color, **extra):
    data = {"color": color, "flat": True}
    data.update(extra)
    with open(os.path.join(ROOT, "Materials", name + ".mat.json"), "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")
    return "Background/Materials/" + name


def mesh(name, shape, mat, pos, scale, rot=None, children=None, shadows=True, tag=None, layer=None, collider=None):
    o = {"name": name, "position": [round(v, 3) for v in pos], "scale": [round(v, 3) for v in scale],
         "components": [{"type": "MeshFilter", "mesh": shape if "/" in shape else "Builtin/" + shape},
                        {"type": "MeshRenderer", "materials": [mat], "castShadows": shadows}]}
    if collider:
        o["components"].append(collider)
    if rot:
        o["rotation"] = [round(v, 2) for v in rot]
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if children:
        o["children"] = children
    return o


def ring(radius, count, offset=0.5):
    for i in range(count):
        a = (i + offset) / count * 2 * math.pi
        yield a, math.sin(a) * radius, CAR_Z + math.cos(a) * radius


# The ground reaches far past the horizon props (the plane is 10 m a side at unit scale).
GROUND = 30
# The ground's collider: a slab under the plane, thick enough that fast debris cannot pass it.
GROUND_COLLIDER = {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [10, 1, 10]}


def platform(top, rim):
    # The top is a light mid-tone in every scenery: the car's shadow and its dark tyres read on it.
    # Unit scale on the platform itself: debris parented under it turns with it unstretched.
    return mesh("platform", "Background/Meshes/Platform", top, [0, -0.15, CAR_Z], [1, 1, 1],
                collider={"type": "MeshCollider", "convex": True}, children=[
        mesh("Rim", "Cylinder", rim, [0, -0.015, 0], [7.21, 0.24, 7.21]),
        mesh("Stripe", "Cylinder", rim, [0, 0.156, 0], [0.84, 0.015, 0.84], shadows=False)])


# The ground's top: people stand on it.
GROUND_Y = -0.3


def characters(rows=((6.3, 7, 75), (7.7, 7, 63))):
    """The crowd's places: two staggered rows on the arc behind and beside the platform, where the
    game camera sees them over and around the car (places on the camera's side would stand out of
    the picture). Each row: (radius, places, half the arc in degrees)."""
    places = []
    for radius, count, half in rows:
        for k in range(count):
            a = math.radians(-half + 2 * half * k / (count - 1))
            places.append((math.sin(a) * radius, CAR_Z + math.cos(a) * radius))
    return {"name": "Characters", "children": [
        {"name": "Place%d" % i, "position": [round(x, 3), GROUND_Y, round(z, 3)]} for i, (x, z) in enumerate(places)]}


def fence(post_mat, rail_mat, radius=8.6, posts=18):
    parts = []
    for i, (a, x, z) in enumerate(ring(radius, posts, 0.0)):
        parts.append(mesh("Post%d" % i, "Cube", post_mat, [x, 0.5, z], [0.22, 1.0, 0.22], [0, math.degrees(a), 0]))
    chord = 2 * radius * math.sin(math.pi / posts)
    for i, (a, x, z) in enumerate(ring(radius, posts)):
        parts.append(mesh("Rail%d" % i, "Cube", rail_mat, [x * 0.995, 0.72, CAR_Z + (z - CAR_Z) * 0.995],
                          [chord, 0.1, 0.07], [0, math.degrees(a), 0]))
        parts.append(mesh("RailLow%d" % i, "Cube", rail_mat, [x * 0.995, 0.35, CAR_Z + (z - CAR_Z) * 0.995],
                          [chord, 0.08, 0.06], [0, math.degrees(a), 0]))
    return {"name": "Fence", "children": parts}


def sun(rot, color, intensity):
    return {"name": "Light", "rotation": rot, "components": [
        {"type": "Light", "color": color, "intensity": intensity, "shadows": True}]}


def lamp(name, pos, color, intensity=2.0, rng=9.0):
    return {"name": name, "position": pos, "components": [
        {"type": "Light", "lightType": 1, "color": color, "intensity": intensity, "range": rng}]}


def scatter(seed, count, rmin, rmax, make):
    rnd = random.Random(seed)
    out = []
    for i in range(count):
        a = rnd.uniform(0, 2 * math.pi)
        r = rnd.uniform(rmin, rmax)
        # Keep the view behind the car open: nothing tall between the camera and the platform.
        x, z = math.sin(a) * r, CAR_Z + math.cos(a) * r
        if z < CAR_Z - 2 and abs(x) < 7:
            z = CAR_Z + abs(z - CAR_Z) + 4
        out.append(make(i, rnd, x, z))
    return out


CARS = os.path.join(ROOT, "..", "Vehicules", "Cars")


def still_car(index, name, pos, yaw):
    """A catalogue car as scenery: its meshes and paint as the car generator wrote them, without
    the parts' behaviour, colliders, lights, interior or the contact shadow the game switches off."""
    with open(os.path.join(CARS, "Car%d.prefab.json" % index)) as f:
        car = json.load(f)

    def strip(node):
        out = {"name": node["name"]}
        for key in ("position", "rotation", "scale"):
            if key in node:
                out[key] = node[key]
        keep = [c for c in node.get("components", []) if c["type"] in ("MeshFilter", "MeshRenderer")]
        if keep:
            out["components"] = keep
        kids = [strip(c) for c in node.get("children", [])
                if "_Tesselated_" not in c["name"] and "Interior" not in c["name"]]
        if kids:
            out["children"] = kids
        return out

    still = strip(car)
    still["name"] = name
    still["position"] = [round(v, 3) for v in pos]
    still["rotation"] = [0, yaw, 0]
    return still


def horizon(seed, mat, count, rmin, rmax, hmin, hmax, shape="Cube", width=(8, 16)):
    """Far shapes all round, so the ground's edge never shows against the sky."""
    rnd = random.Random(seed)
    out = []
    for i in range(count):
        a = (i + rnd.uniform(-0.3, 0.3)) / count * 2 * math.pi
        r = rnd.uniform(rmin, rmax)
        h = rnd.uniform(hmin, hmax)
        w = rnd.uniform(*width)
        out.append(mesh("Far%d" % i, shape, mat[i % len(mat)], [math.sin(a) * r, h / 2 - 0.6, CAR_Z + math.cos(a) * r],
                        [w, h, w * rnd.uniform(0.6, 1.2)], [0, math.degrees(a), 0], shadows=False))
    return {"name": "Horizon", "children": out}


def scrap_crane(steel, load, cable):
    """The yard's crane, mast and jib whole in view behind the platform, a crushed wreck hanging
    from its hook (a jib alone, its mast out of frame, read as a bar floating in the sky)."""
    return {"name": "Crane", "position": [-6.5, -0.3, CAR_Z + 27], "rotation": [0, -12, 0], "children": [
        mesh("Mast", "Cube", steel, [0, 3.6, 0], [0.7, 7.2, 0.7]),
        mesh("Cab", "Cube", steel, [0, 6.6, -0.6], [1.6, 1.2, 1.4]),
        mesh("Jib", "Cube", steel, [3.4, 7.3, 0], [7.6, 0.45, 0.45]),
        mesh("Counterweight", "Cube", steel, [-1.5, 7.1, 0], [1.4, 0.9, 0.9]),
        mesh("Cable", "Cube", cable, [6.6, 5.9, 0], [0.06, 2.6, 0.06], shadows=False),
        mesh("Magnet", "Cylinder", cable, [6.6, 4.5, 0], [1.3, 0.25, 1.3]),
        mesh("CrushedWreck", "Cube", load, [6.6, 3.85, 0], [2.6, 0.9, 1.5], [6, 20, -4])]}


def junkyard():
    ground = material("JunkGround", "#7A6B52")
    top, rim = material("JunkPlatform", "#A19A8F", smoothness=0.3), material("JunkRim", "#E0A526")
    rust, rust2, tyre = material("Rust", "#9C5A33"), material("RustDark", "#6E4128"), material("OldTyre", "#242428")
    crate, post = material("JunkCrate", "#A8773F"), material("JunkPost", "#6B6259")
    def pile(i, rnd, x, z):
        h = rnd.uniform(0.8, 2.2)
        return mesh("Wreck%d" % i, "Cube", rust if i % 2 else rust2, [x, h / 2 - 0.3, z],
                    [rnd.uniform(1.6, 3.2), h, rnd.uniform(1.4, 2.6)], [rnd.uniform(-8, 8), rnd.uniform(0, 180), rnd.uniform(-6, 6)])
    def tyres(i, rnd, x, z):
        stack = [mesh("Tyre%d" % k, "Cylinder", tyre, [0, 0.15 + k * 0.3, 0], [1.0, 0.28, 1.0]) for k in range(rnd.randint(2, 4))]
        return {"name": "TyreStack%d" % i, "position": [round(x, 3), -0.3, round(z, 3)], "children": stack}
    props = scatter(11, 10, 11, 22, pile) + scatter(12, 6, 10, 16, tyres) + [
        scrap_crane(rust2, rust, tyre),
        mesh("Crate", "Cube", crate, [7.5, 0.2, 11], [1.1, 1.1, 1.1], [0, 25, 0])] + [
        still_car(k, "Wreck_Car%d" % k, [x, -0.3, z], yaw) for k, x, z, yaw in ((2, 9.5, 14, 40), (4, -9, 16, -65), (10, 4, 21, 170))]
    heaps = material("ScrapHeap", "#5E4A3A")
    return ("Background0", "#B9D3E3", [horizon(13, [heaps, rust2], 22, 55, 80, 6, 16, "Sphere", (14, 26)),
        mesh("Ground", "Plane", ground, [0, -0.3, CAR_Z + 10], [GROUND, 1, GROUND], shadows=False, tag="Ground", layer=10,
             collider=GROUND_COLLIDER),
        platform(top, rim), characters(), fence(post, post), {"name": "Props", "children": props},
        sun([46, -38, 0], "#FFF0D8", 0.95)])


# Catalogue cars parked in the car park (everyday ones, not the prize cars).
PARKED = [0, 1, 2, 4, 8, 9]


def car_park():
    ground = material("Asphalt", "#4B4F55")
    line = material("ParkLine", "#F2F2EA")
    top, rim = material("ParkPlatform", "#A9AFB6", smoothness=0.4), material("ParkRim", "#3FA7D6")
    pillar, kerb = material("Concrete", "#A7A9AC"), material("Kerb", "#D8D2C4")
    towers = [material("Tower%d" % i, c) for i, c in enumerate(["#8E9AA8", "#6F7C8C", "#A9B3BE"])]
    props = []
    for row, z in enumerate([14, 19]):
        for i in range(9):
            x = -12 + i * 3
            props.append(mesh("Line%d_%d" % (row, i), "Cube", line, [x - 1.5, -0.29, z], [0.12, 0.02, 4.6], shadows=False))
            if (i + row) % 3 != 1:
                model = PARKED[(i * 2 + row) % len(PARKED)]
                props.append(still_car(model, "Parked%d_%d" % (row, i), [x, -0.3, z], 180 if row else 0))
    for i, x in enumerate([-14, -6, 6, 14]):
        props.append(mesh("Pillar%d" % i, "Cube", pillar, [x, 2.2, 24], [1, 5, 1]))
    props.append(mesh("Roof", "Cube", pillar, [0, 4.9, 24], [32, 0.4, 3]))
    lamps = [lamp("Lamp%d" % i, [x, 4, 12], "#FFE9B0", 1.5, 12) for i, x in enumerate([-8, 8])]
    return ("Background1", "#9DB4C8", [horizon(14, towers, 26, 60, 85, 12, 40),
        mesh("Ground", "Plane", ground, [0, -0.3, CAR_Z + 10], [GROUND, 1, GROUND], shadows=False, tag="Ground", layer=10,
             collider=GROUND_COLLIDER),
        platform(top, rim), characters(), fence(kerb, kerb, posts=20), {"name": "Props", "children": props + lamps},
        sun([55, 30, 0], "#F4F6FF", 0.95)])


def desert():
    sand = material("Sand", "#C29A62")
    top, rim = material("DesertPlatform", "#D9CBB2"), material("DesertRim", "#E36B2C")
    rock, rock2 = material("Rock", "#A8653D"), material("RockDark", "#7E4A2F")
    cactus, wood = material("Cactus", "#4E8A4A"), material("Plank", "#8C6A43")
    def mesa(i, rnd, x, z):
        h = rnd.uniform(3, 9)
        return mesh("Mesa%d" % i, "Cylinder", rock if i % 2 else rock2, [x * 1.8, h / 2 - 0.3, CAR_Z + (z - CAR_Z) * 1.8],
                    [rnd.uniform(5, 10), h, rnd.uniform(5, 10)], [0, rnd.uniform(0, 90), 0])
    def plant(i, rnd, x, z):
        h = rnd.uniform(1.2, 2.4)
        return {"name": "Cactus%d" % i, "position": [round(x, 3), -0.3, round(z, 3)], "children": [
            mesh("Trunk", "Cylinder", cactus, [0, h / 2, 0], [0.4, h, 0.4]),
            mesh("ArmL", "Cylinder", cactus, [-0.35, h * 0.6, 0], [0.25, 0.7, 0.25], [0, 0, 40]),
            mesh("ArmR", "Cylinder", cactus, [0.35, h * 0.7, 0], [0.25, 0.6, 0.25], [0, 0, -40])]}
    props = scatter(21, 7, 26, 40, mesa) + scatter(22, 9, 10, 18, plant)
    return ("Background2", "#F2C98B", [horizon(23, [rock2, rock], 18, 70, 95, 8, 20, "Cylinder", (20, 34)),
        mesh("Ground", "Plane", sand, [0, -0.3, CAR_Z + 10], [GROUND, 1, GROUND], shadows=False, tag="Ground", layer=10,
             collider=GROUND_COLLIDER),
        platform(top, rim), characters(), fence(wood, wood, posts=14), {"name": "Props", "children": props},
        sun([38, -60, 0], "#FFE2B8", 0.95)])


def snowy_yard():
    snow = material("Snow", "#D5DEE6", smoothness=0.2)
    top, rim = material("SnowPlatform", "#8D9AA6"), material("SnowRim", "#D6423A")
    pine, trunk = material("Pine", "#2F5D45"), material("PineTrunk", "#5A4032")
    ice, wood = material("Ice", "#BFE3F2", smoothness=0.8), material("SnowFence", "#7A5A3C")
    def tree(i, rnd, x, z):
        s = rnd.uniform(0.8, 1.5)
        return {"name": "Pine%d" % i, "position": [round(x, 3), -0.3, round(z, 3)], "scale": [s, s, s], "children": [
            mesh("Trunk", "Cylinder", trunk, [0, 0.5, 0], [0.35, 1.0, 0.35]),
            mesh("Low", "Cylinder", pine, [0, 1.4, 0], [2.2, 1.2, 2.2]),
            mesh("Mid", "Cylinder", pine, [0, 2.4, 0], [1.6, 1.0, 1.6]),
            mesh("Top", "Cylinder", pine, [0, 3.3, 0], [0.9, 0.9, 0.9])]}
    def drift(i, rnd, x, z):
        return mesh("Drift%d" % i, "Sphere", snow, [x, -0.5, z], [rnd.uniform(2, 4), rnd.uniform(0.8, 1.6), rnd.uniform(2, 4)])
    props = scatter(31, 14, 11, 24, tree) + scatter(32, 8, 10, 16, drift) + [
        mesh("FrozenPond", "Cylinder", ice, [9, -0.28, 14], [6, 0.05, 4], shadows=False)]
    peaks = material("FarPine", "#3E5F55")
    return ("Background3", "#C8D8E6", [horizon(33, [snow, peaks], 24, 55, 80, 10, 26, "Sphere", (16, 30)),
        mesh("Ground", "Plane", snow, [0, -0.3, CAR_Z + 10], [GROUND, 1, GROUND], shadows=False, tag="Ground", layer=10,
             collider=GROUND_COLLIDER),
        platform(top, rim), characters(), fence(wood, wood), {"name": "Props", "children": props},
        sun([30, 20, 0], "#E8F0FF", 0.75)])


def night_street():
    road = material("NightRoad", "#2B2D33")
    side, line = material("Pavement", "#5E6068"), material("RoadLine", "#E8D36A")
    top, rim = material("NightPlatform", "#6D7280", smoothness=0.5), material("NightRim", "#C43BD6", emission=[0.5, 0.15, 0.55])
    wall = [material("Brick", "#6A3B34"), material("Plaster", "#4F5666"), material("DarkWall", "#3A3F4A")]
    window = material("LitWindow", "#FFD98A", emission=[0.9, 0.75, 0.4])
    pole = material("Pole", "#2A2C30")
    props = []
    for side_x, name in ((-13, "L"), (13, "R")):
        for i in range(5):
            h = 6 + (i * 7 + (3 if name == "R" else 0)) % 6
            z = 4 + i * 7
            props.append(mesh("House%s%d" % (name, i), "Cube", wall[(i + len(name)) % 3], [side_x, h / 2 - 0.3, z], [6, h, 6.5]))
            for k in range(2):
                props.append(mesh("Window%s%d_%d" % (name, i, k), "Cube", window,
                                  [side_x + (3.02 if side_x < 0 else -3.02), 1.6 + k * 2.2, z - 1.2 + k * 2.4],
                                  [0.05, 1.0, 1.2], shadows=False))
    for i in range(8):
        props.append(mesh("Dash%d" % i, "Cube", line, [0, -0.29, 8 + i * 4], [0.2, 0.02, 1.8], shadows=False))
    lamps = []
    for i, (x, z) in enumerate([(-8.5, 9), (8.5, 9), (-8.5, 19), (8.5, 19)]):
        props.append(mesh("LampPole%d" % i, "Cylinder", pole, [x, 2.2, z], [0.18, 5, 0.18]))
        lamps.append(lamp("StreetLamp%d" % i, [x * 0.8, 4.6, z], "#FFC46B", 2.6, 12))
    skyline = [material("NightTower%d" % i, c) for i, c in enumerate(["#262B3A", "#2E3446", "#1F2330"])]
    # Low enough that the starry sky shows above the skyline.
    far = horizon(43, skyline, 28, 55, 80, 6, 20)
    for k, tower in enumerate(list(far["children"])):
        if k % 2 == 0:
            x, y, z = tower["position"]
            far["children"].append(mesh("FarLights%d" % k, "Cube", window, [x * 0.93, y + 2, z * 0.93], [3, tower["scale"][1] * 0.5, 0.3],
                                        tower.get("rotation"), shadows=False))
    return ("Background4", "#0E1330", [far,
        mesh("Ground", "Plane", road, [0, -0.3, CAR_Z + 10], [GROUND, 1, GROUND], shadows=False, tag="Ground", layer=10,
             collider=GROUND_COLLIDER),
        mesh("PavementL", "Cube", side, [-10.5, -0.22, CAR_Z + 10], [5, 0.2, 60], shadows=False),
        mesh("PavementR", "Cube", side, [10.5, -0.22, CAR_Z + 10], [5, 0.2, 60], shadows=False),
        platform(top, rim), characters(), fence(pole, pole), {"name": "Props", "children": props + lamps},
        sun([60, 150, 0], "#8FA3FF", 0.35)])


# ---- Skies ----
# Each place's air (the game's SceneryAtmosphere on the scenery's root): the sky's colour overhead
# (its horizon is the "COLOR" sky colour), stars, and a fog that reaches that horizon colour before
# the ground ends, so the far props fade into the distance and no edge of the ground shows.
ATMOSPHERES = {
    "Background0": {"skyZenith": "#5A8CC8", "fogStart": 26, "fogEnd": 120},
    "Background1": {"skyZenith": "#4F7DB5", "fogStart": 30, "fogEnd": 125},
    "Background2": {"skyZenith": "#6EA0D6", "fogStart": 30, "fogEnd": 130},
    "Background3": {"skyZenith": "#86A6C9", "fogStart": 18, "fogEnd": 95,
                    "ambientSky": "#9FB2CC", "ambientGround": "#8C96A3"},
    "Background4": {"skyZenith": "#03050D", "stars": 1.0, "fogStart": 28, "fogEnd": 115,
                    "ambientSky": "#3C4A78", "ambientGround": "#1E1A22", "ambientIntensity": 0.55},
}


def atmosphere(name, sky):
    air = {"type": "SceneryAtmosphere", "fogColor": sky}
    air.update(ATMOSPHERES[name])
    return air


# ---- Walkers: people strolling between navigation points behind the crowd's fence. ----------------

WALKER = os.path.join(ROOT, "..", "Crowd", "Walker.prefab.json")


def walker(name, skin, pos, first):
    """A copy of the walker template wearing one of its skins, sent first to the point `first`."""
    with open(WALKER) as f:
        w = json.load(f)
    w["name"] = name
    w["position"] = [round(v, 3) for v in pos]
    for c in w["components"]:
        if c["type"] == "Character":
            c["navPoint"] = "Walkers/" + first
    for part in w["children"]:
        if part["name"] == "DeformationSystem":
            for k, look in enumerate(part["children"]):
                look["active"] = k == skin
                for c in look.get("components", []):
                    # The bones are found from the walker's animator (a path here would start at the scenery).
                    c.pop("rootBone", None)
    return w


def walkers(points, links, people):
    """points: name -> (x, z) on the ground; links: (a, b) pairs, walkable both ways; people:
    (name, skin, start point, first target)."""
    children = []
    for name, (x, z) in points.items():
        near = ["Walkers/" + b for a, b in links if a == name]
        children.append({"name": name, "position": [x, GROUND_Y, z],
                         "components": [{"type": "NavPoint", "navPoints": near}]})
    for name, skin, start, first in people:
        x, z = points[start]
        children.append(walker(name, skin, [x, GROUND_Y, z], first))
    return {"name": "Walkers", "children": children}


def car_park_walkers():
    # Along the parked rows and across between them, clear of the fence (8.6 m) and the cars.
    points = {"NavL": (-11.5, 10.4), "NavM": (0.5, 10.6), "NavR": (11.5, 10.2), "NavFarL": (-13.5, 16.6),
              "NavFarR": (13.2, 16.5)}
    links = [("NavL", "NavM"), ("NavM", "NavR"), ("NavR", "NavFarR"), ("NavL", "NavFarL")]
    return walkers(points, links, [("Walker0", 1, "NavL", "NavM"), ("Walker1", 3, "NavR", "NavFarR")])


def night_street_walkers():
    # Up and down both pavements, and over the road behind the platform.
    points = {"NavL0": (-9.4, 2.0), "NavL1": (-9.4, 17.0), "NavR0": (9.4, 3.0), "NavR1": (9.4, 17.5)}
    links = [("NavL0", "NavL1"), ("NavL1", "NavR1"), ("NavR1", "NavR0")]
    return walkers(points, links, [("Walker0", 4, "NavL1", "NavR1"), ("Walker1", 2, "NavR0", "NavR1")])


WALKERS = {"Background1": car_park_walkers, "Background4": night_street_walkers}


def main():
    os.makedirs(os.path.join(ROOT, "Materials"), exist_ok=True)
    for build in (junkyard, car_park, desert, snowy_yard, night_street):
        name, sky, children = build()
        if name in WALKERS:
            children.append(WALKERS[name]())
        # "COLOR" carries the sky colour of the place for the camera's background.
        children.append(mesh("COLOR", "Quad", material(name + "Sky", sky, mode="unlit"), [0, -50, 0], [0.01, 0.01, 0.01], shadows=False))
        with open(os.path.join(ROOT, name + ".prefab.json"), "w") as f:
            json.dump({"name": name, "components": [atmosphere(name, sky)], "children": children}, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
