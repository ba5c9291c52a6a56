#!/usr/bin/env python3
"""Writes the crowd's data assets: the unit template (RolePrefabs/Role), the skin materials and
death effects, and the twelve level templates (Level/Map1..Map12) laid out from the map records
in assets/game_data.json (one multiplier gate per entry of a map's multipleDoors, in order).

Run from the repository root after changing the layout rules or game_data's maps:
    python3 tools/level_gen/gen_crowd_assets.py
The output is committed; the build does not run this.
"""
import copy
import json
import os
import random

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# Skin number -> body colour. Entry 0 is the starting skin.
SKINS = ["#3D7BFF", "#2FBF71", "#9B5CFF", "#FF9F1C"]
TRACK_HALF_WIDTH = 8.5
FINISH_Z = 280


def write(rel, data):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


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
    rig = json.load(open(os.path.join(ASSETS, "Rigs", "Unit.json")))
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


def level(map_rec, index):
    rng = random.Random(1000 + index)
    doors = map_rec["multipleDoors"]
    n = len(doors)
    # Gates spread between z = 40 and z = 245, in the order of the map's values.
    gate_z = [round(40 + k * (205 / max(n - 1, 1))) for k in range(n)]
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
    for k, z in enumerate(gate_z):
        children.append(gate(k, z))
    # Between the gates: pickups, pads, traps, drops and neutral groups, alternating sides.
    slots = [round((gate_z[k] + gate_z[k + 1]) / 2) for k in range(n - 1)]
    slots.append(min(gate_z[-1] + 18, FINISH_Z - 12))
    side = 1
    for k, z in enumerate(slots):
        side = -side
        kind = (k + index) % 4
        if k == 0:
            children.append(weapon_pickup(k, 0, z - 6))
            children.append(neutral_group(k, side * 4.5, z + 6, 6 + index % 4))
        elif kind == 0:
            children.append(trap(k, side * 5.9, z, 4.0, 3.0))
            children.append(speed_pad(k, -side * 3.0, z + 8))
        elif kind == 1:
            children.append(drop(k, side * 6.0, z, 4.4, 6.0))
            children.append(neutral_group(k, -side * 3.5, z + 9, 5 + index % 5))
        elif kind == 2:
            children.append(trap(k, side * 6.2, z - 3, 3.6, 2.4))
            children.append(trap(100 + k, -side * 6.2, z + 5, 3.6, 2.4))
        else:
            children.append(weapon_pickup(k, side * 4.0, z))
            children.append(drop(100 + k, -side * 6.2, z + 7, 4.0, 5.0))
    stripes = []
    for s in range(16):
        stripes.append(mesh(f"Stripe{s}", "box",
                            "Materials/Finish" if s % 2 == 0 else "Materials/FinishDark",
                            [-7.5 + s, 0.02, 0.5 * (s % 2)], [1.0, 0.04, 0.5]))
    children.append(node("Finish", stripes, pos=[0, 0, FINISH_Z], tag="Target",
                         components=[collider([17, 4, 1], "Target", [0, 2, 0])]))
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


def main():
    write_materials()
    write_role()
    gd = json.load(open(os.path.join(ASSETS, "game_data.json")))
    for i, m in enumerate(gd["mapDatas"]):
        write(f"Level/{m['mapName']}.json", level(m, i))


if __name__ == "__main__":
    main()
