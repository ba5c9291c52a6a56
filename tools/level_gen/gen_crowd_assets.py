#!/usr/bin/env python3
"""Generates the crowd's data assets from the map records in assets/game_data.json:

  - assets/RolePrefabs/Role.json   the unit template (built on assets/Rigs/Unit.json)
  - assets/Materials/*.json        the skin and prop materials this script defines
  - assets/Fx/Die*.json, BodySlam  the death and hit effects
  - assets/Level/<mapName>.json    one level template per entry of game_data's mapDatas, with one
                                   multiplier gate per entry of the map's multipleDoors, in order

These files are GENERATED: the committed ones are this script's output, and running it on
unchanged data reproduces them byte for byte. The build does not run it. Change the layout rules
here or the maps in game_data.json, then run from the repository root:
    python3 tools/level_gen/gen_crowd_assets.py

Hand edits are protected. tools/level_gen/generated.json (committed) holds the SHA-256 of every
file the last run wrote. If an output file no longer matches it (someone edited it by hand), or a
file the script has never written is in the way, the run changes nothing, lists those files and
exits with status 1. Move the hand edit into this script (or the map data) and run again, or run
with --force to overwrite the listed files anyway. Everything is computed and checked before the
first file is written, so a bad map record is reported by name and leaves every file as it was:
a missing or repeated id or name, no gates, a multiplier that is not a whole number of at least 2
(the game drops a whole list with a value it cannot read as a 32-bit whole number, such as 2.5,
"3" or true, and makes a gate that does nothing of 0, 1 or less; 2.0 reads as 2), a missing
"enermyGroups" or a size in it below 0, or more gates than the crowd can take: it takes one gate
in 0.5 s, so at most 21 fit between z = 40 and z = 245. tools/level_gen/test_gen_crowd_assets.py
tests this (ctest runs it).

To add a level: add a record to game_data.json's mapDatas with a new integer "id", a "mapName"
(letters, digits, "_" or "-"; it names assets/Level/<mapName>.json), a non-empty "multipleDoors"
list and its "enermyGroups" list ([] for none), point a level at it with mapId, then run this
script and commit the new template together with generated.json. A map's layout (its random
scenery, the kinds of objects between the gates and the neutral groups' sizes) depends only on
its id and its number of gates, so adding, removing or reordering other maps leaves its template
as it is. Objects keep 0.5 of free ground between them; a slot between gates too short for its
pair laid out along the track gets both side by side instead.

A level made by hand: list its mapName in tools/level_gen/hand_made.json
({"mapNames": ["MyLevel"]}). Its record is still checked, but its template is neither written nor
listed in generated.json.
"""
import argparse
import copy
import hashlib
import json
import os
import random
import re
import struct
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
MANIFEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "generated.json")
HAND_MADE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hand_made.json")

# Skin number -> body colour. Entry 0 is the starting skin.
SKINS = ["#3D7BFF", "#2FBF71", "#9B5CFF", "#FF9F1C"]
TRACK_HALF_WIDTH = 8.5
FINISH_Z = 280


class GenError(Exception):
    """Bad input: the message names the file or map and what is wrong."""


# Output path (relative to assets/, "/"-separated) -> the exact bytes to write. Filled by the
# write_* functions; nothing reaches the disk until all of it is computed and checked.
OUTPUT = {}
# Things worth saying that do not stop the run.
NOTES = []


def write(rel, data):
    if rel in OUTPUT:
        raise GenError(f"assets/{rel} would be written twice")
    OUTPUT[rel] = (json.dumps(data, indent=1) + "\n").encode("utf-8")


def mesh(name, m, material, pos=None, scale=None, rot=None, **extra):
    node = {"name": name, "components": [dict({"type": "MeshRenderer", "mesh": m,
                                               "material": material}, **extra)]}
    if pos is not None:
        node["position"] = pos
    if scale is not None:
        node["scale"] = scale
    if rot is not None:
        node["rotation"] = rot
    return node


def node(name, children=None, pos=None, **kw):
    n = {"name": name}
    if pos is not None:
        n["position"] = pos
    n.update(kw)
    if children:
        n["children"] = children
    return n


# ---- materials and effects -----------------------------------------------------------------

def write_materials():
    for i, c in enumerate(SKINS):
        write(f"Materials/Skin{i}.json", {"color": c})
    write("Materials/Neutral.json", {"color": "#B9BEC9"})
    write("Materials/Steel.json", {"color": "#7F8C9D"})
    write("Materials/ShieldRed.json", {"color": "#D8423A"})
    write("Materials/Spike.json", {"color": "#8E96A3"})
    write("Materials/TrapBase.json", {"color": "#C8323C"})
    write("Materials/Hole.json", {"color": "#2A2530"})
    write("Materials/SpeedPad.json", {"color": "#FFD34D", "lit": False})
    write("Materials/Ring.json", {"color": "#FFFFFF66", "transparent": True, "lit": False})
    write("Materials/Pickup.json", {"color": "#FFC83D"})
    for i, c in enumerate(SKINS):
        write(f"Fx/Die{i}.json", {"name": f"Die{i}", "active": False, "components": [
            {"type": "ParticleEffect", "effect": "death", "color": c, "scale": 0.6}]})
    write("Fx/BodySlam.json", {"name": "BodySlam", "components": [
        {"type": "ParticleEffect", "effect": "spark", "scale": 1.5}]})


# ---- the unit ------------------------------------------------------------------------------

def weapons():
    """Pieces under the rig's right arm (the hand is 0.34 below the shoulder) and one shield,
    tagged "Wear", on the left arm."""
    hand = [0, -0.36, 0.04]
    sword = node("Sword", [
        mesh("Blade", "box", "Materials/Steel", [0, 0.28, 0], [0.07, 0.52, 0.03]),
        mesh("Guard", "box", "Materials/Gold", [0, 0.02, 0], [0.2, 0.04, 0.06]),
        mesh("Grip", "cylinder", "Materials/Wood", [0, -0.07, 0], [0.05, 0.14, 0.05]),
    ], pos=hand, rotation=[70, 0, 0], active=False)
    axe = node("Axe", [
        mesh("Handle", "cylinder", "Materials/Wood", [0, 0.18, 0], [0.05, 0.6, 0.05]),
        mesh("Head", "rounded_box", "Materials/Steel", [0.09, 0.4, 0], [0.2, 0.16, 0.04]),
    ], pos=hand, rotation=[70, 0, 0], active=False)
    hammer = node("Hammer", [
        mesh("Handle", "cylinder", "Materials/Wood", [0, 0.18, 0], [0.05, 0.56, 0.05]),
        mesh("Head", "rounded_box", "Materials/Gold", [0, 0.44, 0], [0.26, 0.14, 0.14]),
    ], pos=hand, rotation=[70, 0, 0], active=False)
    shield = node("Shield", [
        mesh("Plate", "cylinder", "Materials/ShieldRed", [0, 0, 0], [0.34, 0.05, 0.34],
             rot=[90, 0, 0]),
        mesh("Boss", "sphere", "Materials/Gold", [0, 0, 0.03], [0.09, 0.09, 0.06]),
    ], pos=[-0.06, -0.24, 0.12], tag="Wear", active=False)
    return sword, axe, hammer, shield


def write_role():
    rig = load_json(os.path.join(ASSETS, "Rigs", "Unit.json"))
    try:
        build_role(rig)
    except (KeyError, IndexError, TypeError, AttributeError) as e:
        raise GenError(f"assets/Rigs/Unit.json: not the rig this script expects (a node with "
                       f"components and children Model/Body/ArmR, ArmL): {e!r}") from None


def build_role(rig):
    rig = copy.deepcopy(rig)
    rig["name"] = "Rig"
    rig["components"].append({"type": "RoleAnimationEvent"})
    # Nothing reads a unit's limbs: a run that draws nothing skips writing their poses.
    for c in rig["components"]:
        if c["type"] == "Animator":
            c["cullingMode"] = "CullUpdateTransforms"
    sword, axe, hammer, shield = weapons()
    body = rig["children"][0]["children"][0]
    for part in body["children"]:
        if part["name"] == "ArmR":
            part["children"] += [sword, axe, hammer]
        if part["name"] == "ArmL":
            part["children"].append(shield)
    # The spare piece that flies off in the shield's place; it lives under the rig at (0, 1, 0).
    wear = node("Wear", [
        mesh("Plate", "cylinder", "Materials/ShieldRed", [0, 0, 0], [0.34, 0.05, 0.34],
             rot=[90, 0, 0]),
        mesh("Boss", "sphere", "Materials/Gold", [0, 0, 0.03], [0.09, 0.09, 0.06]),
    ], pos=[0, 1, 0], active=False)
    rig["children"].append(wear)
    arm_r = "Rig/Model/Body/ArmR/"
    role = {
        "name": "Role", "tag": "Role", "layer": 8,
        "components": [
            {"type": "RoleControl", "rolebody": "Rig/Model/Body", "body": "Rig/Model",
             "smokeFx": "Smoke", "dieFx": "DieFx", "wear": "Rig/Wear",
             "animationEvent": "Rig",
             "EquipmentList": [arm_r + "Sword", arm_r + "Axe", arm_r + "Hammer",
                               "Rig/Model/Body/ArmL/Shield"]},
            {"type": "CapsuleCollider", "radius": 0.26, "height": 1.1, "center": [0, 0.62, 0]},
            # Solid units push each other apart; drag settles the push within a fraction of a
            # second. Height and rotation are the game's, not the simulation's.
            {"type": "RigidBody", "mass": 1, "drag": 8, "useGravity": False, "constraints": 116},
        ],
        "children": [
            rig,
            {"name": "Smoke", "position": [0, 0.2, 0], "active": False, "components": [
                {"type": "ParticleEffect", "effect": "smoke", "scale": 0.5}]},
            {"name": "DieFx", "active": False, "components": [
                {"type": "ParticleEffect", "effect": "death", "color": SKINS[0], "scale": 0.6}]},
        ],
    }
    write("RolePrefabs/Role.json", role)


# ---- levels --------------------------------------------------------------------------------

def collider(size, tag, center=None, trigger=True):
    c = {"type": "BoxCollider", "size": size, "isTrigger": trigger}
    if center is not None:
        c["center"] = center
    return c


def gate(i, z):
    return node(f"Gate{i}", [
        mesh("Panel", "box", "Materials/GateBlue", [0, 1.7, 0], [16.6, 3.4, 0.25]),
        mesh("PostL", "rounded_box", "Materials/GatePostBlue", [-8.4, 1.9, 0], [0.45, 3.8, 0.45]),
        mesh("PostR", "rounded_box", "Materials/GatePostBlue", [8.4, 1.9, 0], [0.45, 3.8, 0.45]),
        mesh("Bar", "rounded_box", "Materials/GatePostBlue", [0, 3.75, 0], [17.2, 0.35, 0.45]),
        {"name": "DoorText", "position": [0, 2.0, -0.4], "components": [
            {"type": "TextLabel", "text": "x2", "size": 2.4, "color": "#FFFFFF",
             "outlineColor": "#0E2A5C", "outlineWidth": 0.12}]},
    ], pos=[0, 0, z], tag="Multiple",
        # The value the label shows, for a gate the map gives no value to.
        components=[{"type": "Mutiple", "mutiple": 2}, collider([17, 4, 0.6], "Multiple", [0, 2, 0])])


def speed_pad(i, x, z):
    return node(f"SpeedPad{i}", [
        mesh("Pad", "box", "Materials/SpeedPad", [0, 0.02, 0], [4, 0.04, 5]),
        mesh("Arrow", "arrow", "Materials/Gold", [0, 0.06, 0], [2.4, 1, 2.4]),
    ], pos=[x, 0, z], tag="AddSpeed",
        components=[{"type": "AddSpeed", "duration": 3, "addSpeedMul": 0.5},
                    collider([4, 2, 5], "AddSpeed", [0, 1, 0])])


def weapon_pickup(i, x, z):
    sword = weapons()[0]
    sword = copy.deepcopy(sword)
    sword.pop("active", None)
    sword["position"] = [0, 0.6, 0]
    sword["rotation"] = [0, 0, 30]
    sword["scale"] = [2.2, 2.2, 2.2]
    return node(f"Weapon{i}", [
        mesh("Base", "cylinder", "Materials/Pickup", [0, 0.05, 0], [1.6, 0.1, 1.6]),
        node("Spin", [sword], pos=[0, 0.3, 0], components=[{"type": "Rotate"}]),
        {"name": "PickFx", "position": [0, 1, 0], "active": False, "components": [
            {"type": "ParticleEffect", "effect": "spark", "scale": 1.2}]},
    ], pos=[x, 0, z], tag="Equipment",
        components=[{"type": "Equipment", "colliderFx": f"Weapon{i}/PickFx"},
                    collider([2.4, 3, 2.4], "Equipment", [0, 1.5, 0])])


def trap(i, x, z, width=4.0, depth=3.0):
    spikes = []
    n = 0
    for sx in range(int(width / 0.8)):
        for sz in range(int(depth / 0.8)):
            px = -width / 2 + 0.4 + sx * 0.8
            pz = -depth / 2 + 0.4 + sz * 0.8
            spikes.append(mesh(f"Spike{n}", "cone", "Materials/Spike", [px, 0.35, pz],
                               [0.42, 0.6, 0.42]))
            n += 1
    return node(f"Trap{i}", [
        mesh("Base", "box", "Materials/TrapBase", [0, 0.04, 0], [width, 0.08, depth]),
    ] + spikes, pos=[x, 0, z], tag="Trap",
        components=[collider([width, 2, depth], "Trap", [0, 1, 0])])


def drop(i, x, z, width=4.0, depth=6.0):
    return node(f"Drop{i}", [
        mesh("Hole", "box", "Materials/Hole", [0, 0.01, 0], [width, 0.03, depth]),
        node("DropTrap", pos=[0, -7, 0], tag="DropTrap",
             components=[collider([width + 2, 2, depth + 2], "DropTrap")]),
    ], pos=[x, 0, z], tag="Drop",
        components=[collider([width - 0.6, 1.6, depth - 0.6], "Drop", [0, 0.8, 0])])


def neutral_group(i, x, z, count):
    return node(f"Neutral{i}", pos=[x, 0, z], components=[
        {"type": "RoleGroup", "count": count, "range": 1.8,
         "roleMaterial": "Materials/Neutral"}])


def scenery(rng):
    trees = []
    for k in range(34):
        side = -1 if k % 2 == 0 else 1
        s = round(rng.uniform(3.0, 4.6), 2)
        trees.append(mesh(f"Tree{k}", "tree", {"color": "#FFFFFF"},
                          [round(side * rng.uniform(12.5, 17), 2), 0, round(-10 + k * 9.5, 2)],
                          [s, s, s]))
    return node("Scenery", trees)


# The crowd runs forward at 20 units a second (PlayerGroupControl's kForwardSpeed) and, after
# taking a gate, takes no other for 0.5 s (its intervalMutiple): a gate closer than this behind
# another is run through without firing.
CROWD_SPEED = 20
GATE_COOLDOWN = 0.5
GATE_SPACING = CROWD_SPEED * GATE_COOLDOWN
FIRST_GATE_Z, LAST_GATE_Z = 40, 245
# Free ground kept between any two objects' colliders (and a neutral group's circle), so that a
# pickup never stands in a gate and a neutral group never stands in a trap or over a drop.
CLEARANCE = 0.5


def gate_positions(n):
    """The gates spread evenly between z = 40 and z = 245, in the order of the map's values."""
    return [round(FIRST_GATE_Z + k * ((LAST_GATE_Z - FIRST_GATE_Z) / max(n - 1, 1)))
            for k in range(n)]


def gates_fit(n):
    z = gate_positions(n)
    return all(b - a >= GATE_SPACING for a, b in zip(z, z[1:]))


MAX_GATES = max(n for n in range(1, 100) if gates_fit(n))


def footprint(obj, x=0.0, z=0.0):
    """The ground rectangles (x0, x1, z0, z1) of an object's box colliders and neutral groups,
    its children's included."""
    p = obj.get("position", [0, 0, 0])
    x, z = x + p[0], z + p[2]
    out = []
    for c in obj.get("components", []):
        if c["type"] == "BoxCollider":
            cx, _, cz = c.get("center", [0, 0, 0])
            sx, _, sz = c["size"]
            out.append((x + cx - sx / 2, x + cx + sx / 2, z + cz - sz / 2, z + cz + sz / 2))
        elif c["type"] == "RoleGroup":
            r = c["range"]
            out.append((x - r, x + r, z - r, z + r))
    for child in obj.get("children", []):
        out += footprint(child, x, z)
    return out


def too_close(a, b):
    for ax0, ax1, az0, az1 in footprint(a):
        for bx0, bx1, bz0, bz1 in footprint(b):
            dx = max(ax0 - bx1, bx0 - ax1, 0)
            dz = max(az0 - bz1, bz0 - az1, 0)
            if dx * dx + dz * dz < CLEARANCE * CLEARANCE:
                return True
    return False


def slot_objects(k, z, side, index, compact):
    """The two objects of slot k (after gate k) around z. Laid out along the track, or, where a
    slot is too short for that (many gates), both at z: the pair always stand on opposite sides
    of the road, so they never meet."""
    def at(dz):
        return z if compact else z + dz
    kind = (k + index) % 4
    if k == 0:
        return [weapon_pickup(k, 0, at(-6)), neutral_group(k, side * 4.5, at(6), 6 + index % 4)]
    if kind == 0:
        return [trap(k, side * 5.9, z, 4.0, 3.0), speed_pad(k, -side * 3.0, at(8))]
    if kind == 1:
        return [drop(k, side * 6.0, z, 4.4, 6.0),
                neutral_group(k, -side * 3.5, at(9), 5 + index % 5)]
    if kind == 2:
        return [trap(k, side * 6.2, at(-3), 3.6, 2.4), trap(100 + k, -side * 6.2, at(5), 3.6, 2.4)]
    return [weapon_pickup(k, side * 4.0, z), drop(100 + k, -side * 6.2, at(7), 4.0, 5.0)]


def finish_marker():
    # The crowd's progress bar runs to PlayerGroupControl's endZ: both are FINISH_Z.
    return node("Finish", pos=[0, 0, FINISH_Z], tag="Target",
                components=[collider([17, 4, 1], "Target", [0, 2, 0])])


def finish_line():
    # Beside the marker, not under it: the crowd hides the marker when it reaches it, and the
    # line stays on the track under the crowd that stops there.
    stripes = []
    for s in range(16):
        stripes.append(mesh(f"Stripe{s}", "box",
                            "Materials/Finish" if s % 2 == 0 else "Materials/FinishDark",
                            [-7.5 + s, 0.02, 0.5 * (s % 2)], [1.0, 0.04, 0.5]))
    return node("FinishLine", stripes, pos=[0, 0, FINISH_Z])


def level(map_rec, what):
    """The template of a checked map record; `what` names the record in an error."""
    # Keyed on the map's id, not its place in mapDatas, so a map added anywhere leaves the others
    # as they were. The twelve first maps have ids 1..12 in order; "index" keeps their layouts.
    index = map_rec["id"] - 1
    rng = random.Random(1000 + index)
    doors = map_rec["multipleDoors"]
    n = len(doors)
    gate_z = gate_positions(n)
    children = [
        node("Track", [
            mesh("Ground", "plane", "Materials/Ground", [0, -0.03, 140], [260, 1, 460]),
            mesh("Road", "box", "Materials/Track", [0, -0.1, 145], [17, 0.2, 330]),
            mesh("RailL", "rounded_box", "Materials/Rail", [-8.8, 0.15, 145], [0.7, 0.5, 330]),
            mesh("RailR", "rounded_box", "Materials/Rail", [8.8, 0.15, 145], [0.7, 0.5, 330]),
            # The ground the crowd's rays find (layer 13).
            node("GroundCollider", pos=[0, -0.5, 145], tag="Ground", layer=13,
                 components=[collider([17, 1, 330], "Ground", trigger=False)]),
        ]),
        scenery(rng),
    ]
    gates = [gate(k, z) for k, z in enumerate(gate_z)]
    children += gates
    finish = finish_marker()
    # Between the gates: pickups, pads, traps, drops and neutral groups, alternating sides.
    slots = [round((gate_z[k] + gate_z[k + 1]) / 2) for k in range(n - 1)]
    slots.append(min(gate_z[-1] + 18, FINISH_Z - 12))
    placed = gates + [finish]
    side = 1
    for k, z in enumerate(slots):
        side = -side
        # A slot's objects stand between its gate and the next gate (or the finish).
        lo, hi = gate_z[k], gate_z[k + 1] if k + 1 < n else FINISH_Z
        for compact in (False, True):
            pair = slot_objects(k, z, side, index, compact)
            clash = next((f"{a['name']} (z {a['position'][2]}) would not stand between z {lo} "
                          f"and {hi}" for a in pair
                          if not all(lo < z0 and z1 < hi for _, _, z0, z1 in footprint(a))),
                         None)
            clash = clash or next((f"{a['name']} (z {a['position'][2]}) would stand less than "
                                   f"{CLEARANCE} from {b['name']} (z {b['position'][2]})"
                                   for a in pair for b in placed + pair[1:]
                                   if a is not b and too_close(a, b)), None)
            if clash is None:
                break
        if clash is not None:
            raise GenError(f"{what}: the objects after Gate{k} do not fit: {clash}; give the map "
                           "fewer gates")
        placed += pair
        children += pair
    children.append(finish)
    children.append(finish_line())
    children.append(node("PlayerGroup", [
        node("Range", [mesh("RingMesh", "ring", "Materials/Ring", [0, 0, 0], [5, 1, 5])],
             pos=[0, 0.1, 0]),
        node("CenterTarget", [
            {"name": "CountLabel", "position": [0, 0.4, 0], "components": [
                {"type": "TextLabel", "text": "1", "size": 1.5, "color": "#FFFFFF",
                 "outlineColor": "#1E4FD8", "outlineWidth": 0.14}]},
        ], pos=[0, 3, 0]),
        {"template": "RolePrefabs/Role", "name": "Leader"},
    ], components=[{"type": "PlayerGroupControl", "range": "PlayerGroup/Range",
                    "centerTarget": "PlayerGroup/CenterTarget",
                    "UIText": "PlayerGroup/CenterTarget/CountLabel", "endZ": FINISH_Z}]))
    children.append({"name": "Celebrate", "active": False})
    return {"name": map_rec["mapName"],
            "components": [{"type": "LevelControl", "celebrate": "Celebrate"}],
            "children": children}


def not_json(word):
    # Python reads NaN and Infinity; the game's JSON reader does not.
    raise json.JSONDecodeError(f"{word} is not a JSON value", word, 0)


def load_json(path):
    rel = os.path.relpath(path, ROOT)
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f, parse_constant=not_json)
    except FileNotFoundError:
        raise GenError(f"{rel}: no such file") from None
    except (OSError, UnicodeDecodeError) as e:
        raise GenError(f"{rel}: cannot be read: {e}") from None
    except json.JSONDecodeError as e:
        raise GenError(f"{rel}: not valid JSON: {e}") from None


MAP_NAME = re.compile(r"^[A-Za-z0-9_-]+$")
INT_MIN, INT_MAX = -2**31, 2**31 - 1


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def game_int(v):
    """The whole number the game reads from a JSON value, or None where its reader refuses the
    value (it then drops the whole field): a string, a boolean, or a number a 32-bit integer
    cannot hold. A number written with a fraction is taken when, compared as the 32-bit floats
    the reader compares, it equals its whole part, so 2.0 reads as 2 and 2.5 is refused."""
    if isinstance(v, bool):
        return None
    if isinstance(v, int):
        return v if INT_MIN <= v <= INT_MAX else None
    if isinstance(v, float) and INT_MIN - 1 < v < INT_MAX + 1:
        whole = int(v)  # towards zero, as the reader converts
        return whole if INT_MIN <= whole <= INT_MAX and f32(v) == f32(whole) else None
    return None


def whole_number_faults(what, key, values, least, why):
    """Faults of a list of whole numbers of at least `least`, as the game reads them."""
    if not isinstance(values, list):
        return [f"{what}: {key} must be a list of whole numbers (it is {json.dumps(values)})"]
    faults = []
    for g, v in enumerate(values):
        n = game_int(v)
        if n is None:
            faults.append(f"{what}: {key}[{g}] is {json.dumps(v)}, not a whole number the game "
                          f"reads (32-bit); the game would drop the map's whole {key} list")
        elif n < least:
            faults.append(f"{what}: {key}[{g}] is {n}; {why}")
    return faults


def check_maps(gd, hand_made=frozenset()):
    """The map records the layout relies on; every fault found is listed, naming its map.
    Returns the records (ids read as the game reads them) with how each is named in errors."""
    maps = gd.get("mapDatas") if isinstance(gd, dict) else None
    if not isinstance(maps, list):
        raise GenError("assets/game_data.json: mapDatas is missing or not a list")
    faults = []
    out = []
    ids, names = {}, {}
    for i, m in enumerate(maps):
        if not isinstance(m, dict):
            faults.append(f"mapDatas[{i}]: not an object")
            continue
        mid, name = m.get("id"), m.get("mapName")
        what = f"mapDatas[{i}] (id {mid!r}, mapName {name!r})"
        mid = game_int(mid)
        if mid is None:
            faults.append(f"{what}: id must be a whole number (32-bit)")
        elif mid < 0:
            faults.append(f"{what}: id must be 0 or more: a level's negative mapId means a "
                          f"random replay, so no level could play this map")
        elif mid in ids:
            faults.append(f"{what}: id {mid} is already used by mapDatas[{ids[mid]}]")
        else:
            ids[mid] = i
        if not isinstance(name, str) or not MAP_NAME.match(name):
            faults.append(f"{what}: mapName must be a name of letters, digits, '_' or '-' "
                          f"(it names the file assets/Level/<mapName>.json)")
        elif name.lower() in names:
            faults.append(f"{what}: mapName {name!r} is already used by "
                          f"mapDatas[{names[name.lower()]}]; both would write "
                          f"assets/Level/{name}.json")
        else:
            names[name.lower()] = i
        doors = m.get("multipleDoors")
        if not isinstance(doors, list) or not doors:
            faults.append(f"{what}: multipleDoors must list at least one gate (it is "
                          f"{json.dumps(doors)}); a level is laid out between its gates")
        else:
            faults += whole_number_faults(what, "multipleDoors", doors, 2,
                                          "a gate multiplies the crowd by a whole number of at "
                                          "least 2 (the game would make a gate that does nothing)")
            if len(doors) > MAX_GATES and name not in hand_made:
                faults.append(f"{what}: {len(doors)} gates do not fit: the crowd takes one gate "
                              f"in {GATE_COOLDOWN:g} s ({GATE_SPACING:g} units at its "
                              f"{CROWD_SPEED:g} units a second) and z {FIRST_GATE_Z} to "
                              f"{LAST_GATE_Z} holds at most {MAX_GATES} gates that far apart")
        if "enermyGroups" not in m:
            faults.append(f"{what}: enermyGroups is missing (the game reports it); give [] for "
                          f"a map without enemy groups")
        else:
            faults += whole_number_faults(what, "enermyGroups", m["enermyGroups"], 0,
                                          "an enemy group's size must be 0 or more")
        out.append((dict(m, id=mid), what))
    if faults:
        raise GenError("assets/game_data.json: map records the level templates cannot be made "
                       "from:\n  " + "\n  ".join(faults))
    return out


def load_hand_made():
    """The mapNames listed in hand_made.json: maps whose templates are made by hand."""
    if not os.path.exists(HAND_MADE):
        return frozenset()
    h = load_json(HAND_MADE)
    names = h.get("mapNames") if isinstance(h, dict) else None
    if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
        raise GenError(f"{os.path.relpath(HAND_MADE, ROOT)}: expected "
                       "{\"mapNames\": [\"<mapName>\", ...]}")
    return frozenset(names)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None
    except OSError as e:
        raise GenError(f"{os.path.relpath(path, ROOT)}: cannot be read: {e}") from None


def load_manifest():
    if not os.path.exists(MANIFEST):
        return {}
    m = load_json(MANIFEST)
    files = m.get("files") if isinstance(m, dict) else None
    if not isinstance(files, dict) or not all(isinstance(v, str) for v in files.values()):
        raise GenError(f"{os.path.relpath(MANIFEST, ROOT)}: not a manifest of this script "
                       "(expected {\"files\": {\"<path>\": \"<sha256>\"}}); restore it from git")
    return files


def manifest_bytes(files):
    return (json.dumps({
        "note": "Written by tools/level_gen/gen_crowd_assets.py: the SHA-256 of each file it "
                "generated under assets/, to tell its output from hand edits. Do not edit.",
        "files": dict(sorted(files.items())),
    }, indent=1) + "\n").encode("utf-8")


def write_file(path, data):
    # Through a temporary file, so an interrupted run leaves whole files only.
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def generate():
    """Computes every output in memory; raises GenError on bad input before anything is written.
    Returns the outputs and the template paths of the hand-made maps."""
    OUTPUT.clear()
    write_materials()
    write_role()
    gd = load_json(os.path.join(ASSETS, "game_data.json"))
    hand_made = load_hand_made()
    faults = []
    maps = check_maps(gd, hand_made)
    NOTES.clear()
    for name in sorted(hand_made - {m["mapName"] for m, _ in maps}):
        NOTES.append(f"note: {os.path.relpath(HAND_MADE, ROOT)} lists {name!r}, which no map of "
                     "game_data.json's mapDatas has")
    for m, what in maps:
        if m["mapName"] in hand_made:
            if not os.path.exists(os.path.join(ASSETS, "Level", m["mapName"] + ".json")):
                NOTES.append(f"note: {what} is hand-made but assets/Level/{m['mapName']}.json "
                             "does not exist; the game plays another map in its place")
            continue
        try:
            write(f"Level/{m['mapName']}.json", level(m, what))
        except GenError as e:
            faults.append(str(e))
    if faults:
        raise GenError("assets/game_data.json: map records the level templates cannot be made "
                       "from:\n  " + "\n  ".join(faults))
    return dict(OUTPUT), {f"Level/{name}.json" for name in hand_made}


def main(argv=None):
    ap = argparse.ArgumentParser(description="Generate the crowd's unit, material, effect and "
                                 "level template assets from assets/game_data.json.")
    ap.add_argument("--force", action="store_true",
                    help="overwrite output files that were edited by hand (their edits are lost)")
    args = ap.parse_args(argv)
    try:
        output, hand_made = generate()
        manifest = load_manifest()
        current = {rel: read_bytes(os.path.join(ASSETS, rel)) for rel in output}
    except GenError as e:
        print(f"gen_crowd_assets: {e}", file=sys.stderr)
        print("gen_crowd_assets: nothing was written", file=sys.stderr)
        return 1

    # A file is ours to replace if it is absent, already holds the new content, or is exactly
    # what the last run wrote. Anything else was edited by hand (or made by hand before this
    # script first wrote it).
    edited = sorted(rel for rel, old in current.items()
                    if old is not None and old != output[rel]
                    and manifest.get(rel) != sha256(old))
    if edited and not args.force:
        print("gen_crowd_assets: these files were edited by hand since the generator last wrote "
              "them; writing them would lose the edits:", file=sys.stderr)
        for rel in edited:
            why = ("" if rel in manifest else
                   " (not written by the generator before; made by hand?)")
            print(f"  assets/{rel}{why}", file=sys.stderr)
        print("gen_crowd_assets: nothing was written. Move the edits into "
              "tools/level_gen/gen_crowd_assets.py or assets/game_data.json and run again, or "
              "run with --force to overwrite these files anyway.", file=sys.stderr)
        return 1

    changed = [rel for rel in sorted(output) if current[rel] != output[rel]]
    new_manifest = {rel: sha256(data) for rel, data in output.items()}
    # Files an earlier run wrote that no map produces now (a map renamed or removed) are left
    # alone; they stay listed while they exist so a later run still recognises them. A hand-made
    # map's template is no longer the generator's: it leaves the manifest, so should the map
    # leave hand_made.json, its edits are still refused unless --force is given.
    stale = sorted(rel for rel in manifest
                   if rel not in output and rel not in hand_made
                   and os.path.exists(os.path.join(ASSETS, rel)))
    for rel in stale:
        new_manifest[rel] = manifest[rel]
    try:
        for rel in changed:
            write_file(os.path.join(ASSETS, rel), output[rel])
        data = manifest_bytes(new_manifest)
        if read_bytes(MANIFEST) != data:
            write_file(MANIFEST, data)
    except OSError as e:
        print(f"gen_crowd_assets: writing failed: {e}", file=sys.stderr)
        return 1
    for rel in edited:
        print(f"gen_crowd_assets: overwrote hand-edited assets/{rel} (--force)")
    for note in NOTES:
        print(f"gen_crowd_assets: {note}")
    for rel in stale:
        print(f"gen_crowd_assets: note: assets/{rel} was generated before but no map makes it "
              "now; it was left as it is (delete it if it is no longer wanted)")
    print(f"gen_crowd_assets: {len(changed)} of {len(output)} files changed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
