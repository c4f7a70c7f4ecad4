"""The recipes of the README for reading each output, run exactly as the README shows them on the
outputs of one recording, and what they give compared with what the recording holds."""

import contextlib
import json
import os
import pathlib
import re
import subprocess
import unittest

import numpy

import conversion_fixture as fx

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
PARQUET_READERS = pathlib.Path(os.environ.get("VX_PARQUET_READERS", "/nonexistent"))


def recipes():
    """{name: (language, code)} of the blocks marked "<!-- recipe: NAME -->" in the README."""
    found = re.findall(r"<!-- recipe: ([\w-]+) -->\n```(\w+)\n(.*?)```", README.read_text("utf-8"),
                       re.DOTALL)
    return {name: (language, code) for name, language, code in found}


class ReadingRecipesTest(fx.ConversionCase):

    def setUp(self):
        super().setUp()
        self.recording = fx.gauge(12, text=["% Gauge run 7 \u2014 \u00b0C and \u00b5V",
                                            "% Acquired " + fx.ACQUIRED,
                                            "% " + ", ".join(fx.GAUGE_NAMES)])
        path = self.write(self.recording)
        for form in ["csv", "npy", "mat", "hdf5", "parquet"]:
            self.convert("-q", "-f", form, path)
        # The MAT 7.3 recipes read a run.mat of their own.
        self.mat73_folder = self.folder / "mat73"
        self.mat73_folder.mkdir()
        self.convert("-q", "-f", "mat", "--mat-version", "7.3", "-O", self.mat73_folder, path)
        # The names recipe reads a run.csv with a names line of its own.
        self.names_folder = self.folder / "names"
        self.convert("-q", "--csv-header", "names", "-O", self.names_folder, path)
        self.recipes = recipes()

    def run_python(self, name, folder=None):
        language, code = self.recipes[name]
        self.assertEqual(language, "python")
        names = {}
        with contextlib.chdir(folder or self.folder):
            exec(compile(code, "README recipe " + name, "exec"), names)
        return names

    def assert_rows(self, rows):
        self.assertEqual(rows.dtype.names, tuple(fx.GAUGE_NAMES))
        self.assertEqual(rows.tobytes(), self.recording.row_array().tobytes())

    def test_every_output_has_a_recipe(self):
        self.assertEqual(sorted(self.recipes),
                         ["csv", "csv-names", "hdf5", "mat", "mat-octave", "mat73", "mat73-octave", "npy",
                          "parquet"])

    def test_pandas_reads_the_csv_with_named_columns(self):
        frame = self.run_python("csv")["frame"]
        self.assertEqual(list(frame.columns), fx.GAUGE_NAMES)
        # The CSV holds each value as its column's format prints it.
        expected = [[float(f % v) for f, v in zip(self.recording.formats, row)]
                    for row in self.recording.rows]
        self.assertEqual(frame.to_numpy().tolist(), expected)

    def test_pandas_reads_the_names_csv_as_it_is(self):
        frame = self.run_python("csv-names", self.names_folder)["frame"]
        self.assertEqual(list(frame.columns), fx.GAUGE_NAMES)
        expected = [[float(f % v) for f, v in zip(self.recording.formats, row)]
                    for row in self.recording.rows]
        self.assertEqual(frame.to_numpy().tolist(), expected)

    def test_the_csv_recipe_takes_no_header_text_and_repeated_names(self):
        # (header text, the columns the recipe gives: the names the other formats give, or numbers)
        cases = [([], [0, 1, 2]),
                 (["% Load test", "% Time, Load, Load"], ["Time", "Load", "Load_"]),
                 (["% Time, Load, Load, Load"], ["Time", "Load", "Load_", "Load__"])]
        for k, (text, columns) in enumerate(cases):
            with self.subTest(text=text):
                folder = self.folder / ("case%d" % k)
                folder.mkdir(exist_ok=True)
                recording = fx.ramp(6, columns=len(columns), text=text)
                self.convert("-q", "-O", folder, fx.write_recording(folder, recording, "run.vx"))
                frame = self.run_python("csv", folder)["frame"]
                self.assertEqual(list(frame.columns), columns)
                numpy.testing.assert_array_equal(frame.to_numpy(), numpy.array(
                    [[float(f % v) for f, v in zip(recording.formats, row)] for row in recording.rows]))

    def test_numpy_reads_the_rows_and_the_header_text(self):
        names = self.run_python("npy")
        self.assert_rows(names["rows"])
        self.assertEqual(names["comment"],
                         "".join("# " + line + "\n" for line in self.recording.text))

    def test_scipy_reads_the_mat_file(self):
        names = self.run_python("mat")
        numpy.testing.assert_array_equal(names["data"], self.recording.value_matrix())
        self.assertEqual(names["names"], fx.GAUGE_NAMES)
        self.assertEqual(names["comment"], self.recording.header_text)

    def test_hdf5storage_reads_the_mat73_file(self):
        names = self.run_python("mat73", self.mat73_folder)
        self.assertEqual(names["data"].tobytes(), self.recording.value_matrix().tobytes())
        self.assertEqual(names["names"], fx.GAUGE_NAMES)
        self.assertEqual(names["comment"], self.recording.header_text)

    def test_octave_reads_the_mat_file(self):
        self.assert_octave_reads("mat-octave", self.folder)

    def test_octave_reads_the_mat73_file(self):
        self.assert_octave_reads("mat73-octave", self.mat73_folder)

    def assert_octave_reads(self, recipe, folder):
        language, code = self.recipes[recipe]
        self.assertEqual(language, "octave")
        # What the recipe leaves behind, written out for the comparison.
        report = code + """
            fid = fopen("octave-read", "w");
            fprintf(fid, "%.17g\\n", data);
            fprintf(fid, "%s\\n", names{:});
            fwrite(fid, comment);
            fclose(fid);
        """
        done = subprocess.run(["octave-cli", "--norc", "--quiet", "--no-window-system",
                               "--eval", report],
                              cwd=folder, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = (folder / "octave-read").read_bytes().decode("utf-8").split("\n")
        values = self.recording.value_matrix()
        count = values.size
        self.assertEqual([float(v) for v in lines[:count]], values.ravel(order="F").tolist())
        self.assertEqual(lines[count:count + len(fx.GAUGE_NAMES)], fx.GAUGE_NAMES)
        self.assertEqual("\n".join(lines[count + len(fx.GAUGE_NAMES):]),
                         self.recording.header_text)

    def test_h5py_reads_the_rows_and_the_header_text(self):
        names = self.run_python("hdf5")
        self.assert_rows(names["rows"])
        self.assertEqual(names["comment"], self.recording.header_text)

    def test_duckdb_reads_the_parquet_file(self):
        if not (PARQUET_READERS / "node_modules").is_dir():
            self.skipTest("DuckDB's Node package is not installed in %s: scripts/bootstrap installs it "
                          "with npm, which needs the network once" % PARQUET_READERS)
        language, code = self.recipes["parquet"]
        self.assertEqual(language, "sql")
        done = subprocess.run(["node", str(PARQUET_READERS / "duckdb_sql.mjs")], input=code.encode(),
                              cwd=self.folder, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        rows, comment = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
        self.assertEqual(rows, self.recording.value_matrix().tolist())
        self.assertEqual(comment, [[self.recording.header_text]])


if __name__ == "__main__":
    unittest.main()
