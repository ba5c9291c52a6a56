"""Tests of gen_crowd_assets.py. Each run works on copies of its inputs in a temporary folder,
so the repository's assets are only read."""
import contextlib
import copy
import io
import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_crowd_assets as gen  # noqa: E402

REPO_ASSETS = gen.ASSETS
REPO_MANIFEST = gen.MANIFEST


def read(path):
    with open(path, "rb") as f:
        return f.read()


def read_json(path):
    return json.loads(read(path).decode("utf-8"))


SHIPPED = read_json(os.path.join(REPO_ASSETS, "game_data.json"))


def boxes(obj, x=0.0, z=0.0, tags=None):
    """(tag, x0, x1, z0, z1) of every box collider under obj, in level coordinates."""
    p = obj.get("position", [0, 0, 0])
    x, z = x + p[0], z + p[2]
    out = []
    for c in obj.get("components", []):
        if c["type"] == "BoxCollider":
            cx, _, cz = c.get("center", [0, 0, 0])
            sx, _, sz = c["size"]
            out.append((obj.get("tag"), x + cx - sx / 2, x + cx + sx / 2,
                        z + cz - sz / 2, z + cz + sz / 2))
    for child in obj.get("children", []):
        out += boxes(child, x, z)
    return out


def overlaps(a, b):
    return a[1] < b[2] and b[1] < a[2] and a[3] < b[4] and b[3] < a[4]


class Tree:
    """A scratch copy of the script's inputs, with the script pointed at it."""

    def __init__(self, game_data=None):
        self.dir = tempfile.mkdtemp(prefix="level_gen_test_")
        self.assets = os.path.join(self.dir, "assets")
        os.makedirs(os.path.join(self.assets, "Rigs"))
        shutil.copy(os.path.join(REPO_ASSETS, "Rigs", "Unit.json"),
                    os.path.join(self.assets, "Rigs"))
        self.write_game_data(game_data if game_data is not None else SHIPPED)
        self.saved = (gen.ROOT, gen.ASSETS, gen.MANIFEST, gen.HAND_MADE)
        gen.ROOT, gen.ASSETS = self.dir, self.assets
        gen.MANIFEST = os.path.join(self.dir, "generated.json")
        gen.HAND_MADE = os.path.join(self.dir, "hand_made.json")

    def close(self):
        gen.ROOT, gen.ASSETS, gen.MANIFEST, gen.HAND_MADE = self.saved
        shutil.rmtree(self.dir)

    def write_game_data(self, gd):
        with open(os.path.join(self.assets, "game_data.json"), "w", encoding="utf-8") as f:
            json.dump(gd, f)

    def run(self, *args):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = gen.main(list(args))
        return status, out.getvalue(), err.getvalue()

    def files(self):
        found = {}
        for base, _, names in os.walk(self.dir):
            for name in names:
                path = os.path.join(base, name)
                found[os.path.relpath(path, self.dir)] = read(path)
        return found

    def level(self, name):
        return read_json(os.path.join(self.assets, "Level", name + ".json"))


def with_map(**fields):
    """The shipped game data with its first map changed."""
    gd = copy.deepcopy(SHIPPED)
    gd["mapDatas"][0].update(fields)
    for key, value in fields.items():
        if value is KeyError:
            del gd["mapDatas"][0][key]
    return gd


class ShippedOutputs(unittest.TestCase):
    def test_shipped_data_reproduces_the_committed_files_byte_for_byte(self):
        output, hand_made = gen.generate()
        self.assertEqual(hand_made, set())
        for rel, data in output.items():
            self.assertEqual(read(os.path.join(REPO_ASSETS, rel)), data, f"assets/{rel}")
        manifest = read_json(REPO_MANIFEST)["files"]
        self.assertEqual(manifest, {rel: gen.sha256(data) for rel, data in output.items()})


class BadMapRecords(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        status, _, err = self.tree.run()
        self.assertEqual(status, 0, err)
        self.before = self.tree.files()

    def tearDown(self):
        self.tree.close()

    def refused(self, gd, *expected):
        self.tree.write_game_data(gd)
        status, _, err = self.tree.run()
        self.assertEqual(status, 1)
        self.assertIn("mapName 'Map1'", err)
        for text in expected:
            self.assertIn(text, err)
        self.assertIn("nothing was written", err)
        data = os.path.join("assets", "game_data.json")
        after = {k: v for k, v in self.tree.files().items() if k != data}
        self.assertEqual(after, {k: v for k, v in self.before.items() if k != data})

    def test_multipliers_the_game_refuses_are_named_and_nothing_is_written(self):
        cases = [
            (0, "multipleDoors[1] is 0"), (1, "multipleDoors[1] is 1"),
            (-3, "multipleDoors[1] is -3"), (2.5, "multipleDoors[1] is 2.5"),
            ("3", 'multipleDoors[1] is "3"'), (True, "multipleDoors[1] is true"),
            (2**31, "multipleDoors[1] is 2147483648"), (None, "multipleDoors[1] is null"),
        ]
        for value, text in cases:
            with self.subTest(value=value):
                self.refused(with_map(multipleDoors=[2, value, 3]), text)

    def test_a_gate_list_that_is_missing_empty_or_not_a_list_is_refused(self):
        for doors in (KeyError, [], 3):
            with self.subTest(doors=doors):
                self.refused(with_map(multipleDoors=doors), "multipleDoors")

    def test_enemy_groups_are_required_as_the_game_reads_them(self):
        for groups, text in ((KeyError, "enermyGroups is missing"),
                             ([4, -1], "enermyGroups[1] is -1"),
                             ([4, 1.5], "enermyGroups[1] is 1.5"),
                             ("5", "enermyGroups must be a list")):
            with self.subTest(groups=groups):
                self.refused(with_map(enermyGroups=groups), text)

    def test_a_negative_id_no_level_can_play_is_refused(self):
        self.refused(with_map(id=-14), "id must be 0 or more")

    def test_more_gates_than_the_crowd_can_take_is_refused_with_the_limit(self):
        self.refused(with_map(multipleDoors=[2] * 22), "22 gates do not fit", "at most 21")

    def test_whole_numbers_written_with_a_point_are_taken_as_the_game_takes_them(self):
        self.tree.write_game_data(with_map(multipleDoors=[2.0, 3, 2147483647],
                                           enermyGroups=[0, 5.0]))
        status, out, err = self.tree.run()
        self.assertEqual(status, 0, err)
        self.assertIn("0 of ", out)  # the template depends on the number of gates only


class Layout(unittest.TestCase):
    def test_every_gate_can_be_taken_and_objects_stand_apart(self):
        # The crowd runs at 20 units/s and takes one gate per 0.5 s.
        tree = Tree()
        try:
            for n in (1, 2, 7, 12, 20, 21):
                for map_id in (1, 2, 3, 4):
                    with self.subTest(gates=n, id=map_id):
                        gd = with_map(id=map_id, mapName="Map1", multipleDoors=[2] * n)
                        gd["mapDatas"] = [gd["mapDatas"][0]]
                        tree.write_game_data(gd)
                        status, _, err = tree.run("--force")
                        self.assertEqual(status, 0, err)
                        self.check_level(tree.level("Map1"), n)
        finally:
            tree.close()

    def check_level(self, lv, n):
        kids = {c["name"]: c for c in lv["children"]}
        gate_z = [kids[f"Gate{k}"]["position"][2] for k in range(n)]
        self.assertTrue(all(b - a >= 10 for a, b in zip(gate_z, gate_z[1:])), gate_z)
        finish = kids["Finish"]["position"][2]
        self.assertLess(gate_z[-1], finish)
        crowd = [c for c in kids["PlayerGroup"]["components"]
                 if c["type"] == "PlayerGroupControl"][0]
        self.assertEqual(crowd["endZ"], finish)
        placed = [c for c in lv["children"]
                  if c["name"] not in ("Track", "Scenery", "PlayerGroup", "Celebrate")]
        for i, a in enumerate(placed):
            for b in placed[i + 1:]:
                for ba in boxes(a):
                    for bb in boxes(b):
                        self.assertFalse(overlaps(ba, bb), f"{a['name']} {ba} / {b['name']} {bb}")
        # A neutral group's units stand within its range of its centre: none in a trap or a
        # drop (the catch box under it included), nor in a gate.
        for g in placed:
            for c in g.get("components", []):
                if c["type"] != "RoleGroup":
                    continue
                x, _, z = g["position"]
                r = c["range"]
                disc = (None, x - r, x + r, z - r, z + r)
                for other in placed:
                    for box in boxes(other):
                        if box[0] in ("Trap", "Drop", "DropTrap", "Multiple"):
                            self.assertFalse(overlaps(disc, box), f"{g['name']} / {other['name']}")


class HandMadeLevels(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        status, _, err = self.tree.run()
        self.assertEqual(status, 0, err)
        self.path = os.path.join(self.tree.assets, "Level", "Map3.json")
        with open(self.path, "ab") as f:
            f.write(b"\n")  # a hand edit

    def tearDown(self):
        self.tree.close()

    def test_a_hand_edit_stops_the_run_until_forced(self):
        status, _, err = self.tree.run()
        self.assertEqual(status, 1)
        self.assertIn("assets/Level/Map3.json", err)
        status, out, _ = self.tree.run("--force")
        self.assertEqual(status, 0)
        self.assertIn("overwrote hand-edited assets/Level/Map3.json", out)
        self.assertFalse(read(self.path).endswith(b"}\n\n"))

    def test_a_map_listed_as_hand_made_keeps_its_template(self):
        with open(gen.HAND_MADE, "w", encoding="utf-8") as f:
            json.dump({"mapNames": ["Map3", "Nowhere"]}, f)
        edited = read(self.path)
        status, out, err = self.tree.run()
        self.assertEqual(status, 0, err)
        self.assertIn("0 of 30 files changed", out)
        self.assertIn("'Nowhere', which no map", out)
        self.assertNotIn("Map3", out)
        status, out, err = self.tree.run("--force")
        self.assertEqual(status, 0, err)
        self.assertEqual(read(self.path), edited)
        manifest = read_json(gen.MANIFEST)["files"]
        self.assertNotIn("Level/Map3.json", manifest)
        # A hand-made template that is not there is named: the game would play another map.
        os.remove(self.path)
        status, out, err = self.tree.run()
        self.assertEqual(status, 0, err)
        self.assertIn("assets/Level/Map3.json does not exist", out)
        with open(self.path, "wb") as f:
            f.write(edited)
        # Taken off the list, the template is the generator's again, and the edit is refused.
        os.remove(gen.HAND_MADE)
        status, _, err = self.tree.run()
        self.assertEqual(status, 1)
        self.assertIn("assets/Level/Map3.json", err)


if __name__ == "__main__":
    unittest.main()
