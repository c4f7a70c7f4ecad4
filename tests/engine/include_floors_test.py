"""The floors of the source tree, checked on every quoted #include: a file may include its own
folder and the floors below it, never one above. The static libraries refuse an upward call at
link time; this catches an upward include, which a header-only use would slip past them."""

import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

# Each folder and the folders its files may include besides their own. A folder's sub-folders
# are floors of their own, listed separately.
ALLOWED = {
    "support/core": [],
    "reader": ["support/core"],
    "engine/text": ["support/core"],
    "engine/outputs": ["support/core"],
    "engine/conversion": ["engine/outputs", "reader", "support/core"],
    "engine/writers": ["engine/conversion", "engine/outputs", "reader", "support/core"],
    "engine/writers/csv": ["engine/writers", "engine/text", "engine/conversion", "engine/outputs", "reader",
                           "support/core"],
    "engine/writers/npy": ["engine/writers", "engine/conversion", "engine/outputs", "reader", "support/core"],
    "engine/writers/hdf5": ["engine/writers", "engine/conversion", "engine/outputs", "reader", "support/core"],
    "engine/writers/mat": ["engine/writers/hdf5", "engine/writers", "engine/conversion", "engine/outputs", "reader",
                           "support/core"],
    "engine/writers/parquet": ["engine/writers", "engine/conversion", "engine/outputs", "reader", "support/core"],
    "engine/batch": ["engine/writers", "engine/conversion", "engine/outputs", "reader", "support/core"],
    "engine/inspect": ["engine/conversion", "engine/text", "reader", "support/core"],
}

# The one list of formats sits on the floor of the writers' base but is built above every format
# (its own library), so it alone may name them.
FORMAT_TABLE = "engine/writers/format_table.cpp"
FORMAT_FOLDERS = ["engine/writers/csv", "engine/writers/npy", "engine/writers/hdf5", "engine/writers/mat",
                  "engine/writers/parquet"]


def sources(folder):
    return sorted(p for p in (ROOT / folder).iterdir() if p.suffix in (".h", ".cpp"))


class IncludeFloors(unittest.TestCase):
    def test_every_folder_of_the_tree_has_a_floor(self):
        for base in ("engine", "reader", "support/core"):
            for path in (ROOT / base).rglob("*"):
                if path.suffix in (".h", ".cpp"):
                    folder = path.parent.relative_to(ROOT).as_posix()
                    self.assertIn(folder, ALLOWED, f"{path.relative_to(ROOT)}: a folder without a floor")

    def test_includes_run_down_only(self):
        wrong = []
        for folder, below in ALLOWED.items():
            for path in sources(folder):
                name = path.relative_to(ROOT).as_posix()
                allowed = {folder, *below}
                if name == FORMAT_TABLE:
                    allowed.update(FORMAT_FOLDERS)
                for included in INCLUDE.findall(path.read_text()):
                    target = included.rsplit("/", 1)[0] if "/" in included else folder
                    if target not in allowed:
                        wrong.append(f"{name} includes {included}")
        self.assertEqual(wrong, [])

    def test_no_two_concepts_of_an_engine_folder_include_each_other(self):
        wrong = []
        for folder in (f for f in ALLOWED if f.startswith("engine/")):
            headers = {p.relative_to(ROOT).as_posix(): p for p in sources(folder)}
            # What each concept's files (its .h and .cpp together) include of the folder's other concepts.
            uses = {}
            for name, path in headers.items():
                concept = name.rsplit(".", 1)[0]
                for included in INCLUDE.findall(path.read_text()):
                    other = included.rsplit(".", 1)[0]
                    if other != concept and included in headers:
                        uses.setdefault(concept, set()).add(other)
            for concept, others in uses.items():
                for other in others:
                    if concept in uses.get(other, set()) and concept < other:
                        wrong.append(f"{concept} and {other}")
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    unittest.main()
