"""Recordings split by the row, size and file-count limits, the numbered names of the parts, and
the record slice."""

import struct
import unittest

import h5py
import numpy
import scipy.io

import conversion_fixture as fx


def numbered(stem, extension, count):
    """The final names of `count` outputs: the plain name for one, else zero-padded numbers."""
    if count == 1:
        return [stem + extension]
    width = len(str(count))
    return ["%s-%0*d%s" % (stem, width, k, extension) for k in range(1, count + 1)]


def parts(rows, counts):
    out, at = [], 0
    for n in counts:
        out.append(rows[at:at + n])
        at += n
    return out


def stored_rows(path, form):
    """The row values a converted file holds, as bytes of consecutive little-endian doubles."""
    if form == "npy":
        return numpy.load(path).tobytes()
    if form == "mat":
        data = scipy.io.loadmat(path)["tarn"][0, 0]["data"]
        return numpy.ascontiguousarray(data, dtype="<f8").tobytes()
    with h5py.File(path, "r") as f:
        return f["tarn"][()].tobytes()


def npy_header_size(path):
    data = path.read_bytes()
    if data[6] == 1:
        return 10 + struct.unpack_from("<H", data, 8)[0]
    return 12 + struct.unpack_from("<I", data, 8)[0]


# (case, records, arguments, rows per output file). The names follow from the number of files.
ROW_LIMIT_CASES = [
    ("ends between limits", 7, ["--row-count-limit", "3"], [3, 3, 1]),
    ("ends exactly on a limit: one header-only file", 6, ["--row-count-limit", "3"], [3, 3, 0]),
    ("ten files numbered with two digits", 19, ["--row-count-limit", "2"], [2] * 9 + [1]),
    ("ten files, the last header-only", 9, ["--row-count-limit", "1"], [1] * 9 + [0]),
    ("nine files numbered with one digit", 8, ["--row-count-limit", "1"], [1] * 8 + [0]),
    ("file count limit ends the conversion", 20,
     ["--row-count-limit", "1", "--max-output-files", "10"], [1] * 10),
    ("one file allowed keeps the requested name", 5,
     ["--row-count-limit", "2", "--max-output-files", "1"], [2]),
    ("limit not reached keeps the requested name", 5, ["--row-count-limit", "6"], [5]),
    ("limit equal to the rows", 5, ["--row-count-limit", "5"], [5, 0]),
    ("default file count limit of 1000, numbered with four digits", 1003,
     ["--row-count-limit", "1"], [1] * 1000),
    ("no file count limit", 12, ["--row-count-limit", "1", "--max-output-files", "0"],
     [1] * 12 + [0]),
]

# (slice, record numbers written). The slice counts rows from 0 and leaves STOP out, as NumPy
# does; record n is row n - 1.
SLICE_CASES = [
    ("3::2", [4, 6, 8, 10]),
    ("::3", [1, 4, 7, 10]),
    ("2:5:", [3, 4, 5]),
    (":4:", [1, 2, 3, 4]),
    ("5:5:1", []),
    ("1::1", list(range(2, 11))),
    ("::", list(range(1, 11))),
    (":6:4", [1, 5]),
    ("0:0:1", []),
    ("7:3", []),
    ("9:", [10]),
    ("100::10", []),
]

# (slice, row limit, record numbers of each file)
SLICE_AND_LIMIT_CASES = [
    ("1::2", "2", [[2, 4], [6, 8], [10]]),
    ("0:4:1", "2", [[1, 2], [3, 4]]),
    ("0:6:1", "3", [[1, 2, 3], [4, 5, 6]]),
    ("2:8:1", "2", [[3, 4], [5, 6], [7, 8]]),
    ("2::2", "2", [[3, 5], [7, 9], []]),
]


class OutputSplittingTest(fx.ConversionCase):

    def check_csv_parts(self, folder, stem, recording, groups):
        names = numbered(stem, ".csv", len(groups))
        self.assertEqual(self.files(folder), sorted(names + ["run.vx"]))
        for name, rows in zip(names, groups):
            self.assertEqual((folder / name).read_bytes(), recording.csv_text(rows), name)

    def test_row_limits_split_and_number_the_files(self):
        for i, (case, records, args, counts) in enumerate(ROW_LIMIT_CASES):
            with self.subTest(case):
                recording = fx.gauge(records)
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", *args, path)
                self.check_csv_parts(path.parent, "run", recording, parts(recording.rows, counts))

    def test_size_limits_of_every_format(self):
        recording = fx.ramp(10, text=["% Time, Level"])
        # Rows are two 8-byte values. NumPy also counts its header block, whose size is the
        # writer's; take it from a conversion without limits (its layout is checked elsewhere).
        whole = self.write(recording, "whole/run.vx")
        self.convert("-q", "-f", "npy", whole)
        counted_header = {"mat": 0, "hdf5": 0, "npy": npy_header_size(whole.with_suffix(".npy"))}
        # (format, limit in bytes after the counted header, rows per output file)
        cases = [
            ("mat", 48, [3, 3, 3, 1]),
            ("mat", 49, [4, 4, 2]),
            ("mat", 80, [5, 5, 0]),
            ("hdf5", 47, [3, 3, 3, 1]),
            ("hdf5", 64, [4, 4, 2]),
            ("hdf5", 80, [5, 5, 0]),
            ("npy", 48, [3, 3, 3, 1]),
            ("npy", 80, [5, 5, 0]),
            ("npy", 0, [1] * 10 + [0]),
        ]
        for i, (form, limit, counts) in enumerate(cases):
            with self.subTest(format=form, limit=limit):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "-f", form, "--file-size-limit", counted_header[form] + limit,
                             path)
                names = numbered("run", "." + form, len(counts))
                extra = ["run.txt"] if form == "npy" else []
                self.assertEqual(self.files(path.parent), sorted(names + extra + ["run.vx"]))
                for name, rows in zip(names, parts(recording.rows, counts)):
                    self.assertEqual(stored_rows(path.parent / name, form),
                                     recording.value_matrix(rows).tobytes(), name)

    def test_csv_size_limit_counts_header_separators_and_line_ends(self):
        recording = fx.gauge(40)
        header = len(recording.header_text.encode())
        lengths = [len(recording.csv_row(r)) for r in recording.rows]
        for i, limit in enumerate(["1k", "1024", str(header + sum(lengths[:3])),
                                   str(header + sum(lengths[:3]) - 1), "1"]):
            with self.subTest(limit=limit):
                bound = 1024 if limit == "1k" else int(limit)
                counts, size, rows = [], header, 0
                for n in lengths:
                    size, rows = size + n, rows + 1
                    if size >= bound:
                        counts.append(rows)
                        size, rows = header, 0
                counts.append(rows)
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "--file-size-limit", limit, path)
                self.check_csv_parts(path.parent, "run", recording, parts(recording.rows, counts))

    def test_mebibyte_suffix_is_a_power_of_1024(self):
        recording = fx.ramp(70000, text=["% Time, Level"])
        path = self.write(recording)
        self.convert("-q", "-f", "hdf5", "--file-size-limit", "1M", path)
        self.assertEqual(self.files(), ["run-1.hdf5", "run-2.hdf5", "run.vx"])
        for name, rows in zip(["run-1.hdf5", "run-2.hdf5"], parts(recording.rows, [65536, 4464])):
            self.assertEqual(stored_rows(self.folder / name, "hdf5"),
                             recording.value_matrix(rows).tobytes(), name)

    def test_slice_selects_records_by_number(self):
        recording = fx.gauge(10)
        for i, (selection, numbers) in enumerate(SLICE_CASES):
            with self.subTest(slice=selection):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "--slice", selection, path)
                self.check_csv_parts(path.parent, "run", recording,
                                     [[recording.rows[n - 1] for n in numbers]])

    def test_slice_with_row_limit(self):
        recording = fx.gauge(10)
        for i, (selection, limit, groups) in enumerate(SLICE_AND_LIMIT_CASES):
            with self.subTest(slice=selection, limit=limit):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "--slice", selection, "--row-count-limit", limit, path)
                self.check_csv_parts(path.parent, "run", recording,
                                     [[recording.rows[n - 1] for n in g] for g in groups])

    def test_names_of_split_outputs(self):
        # (case, recording name, arguments, expected output names)
        cases = [
            ("explicit output name", "run.vx", ["-o", "{folder}/out/data.csv"],
             ["out/data-1.csv", "out/data-2.csv"]),
            ("output without extension in a dotted folder", "run.vx",
             ["-o", "{folder}/set.v2/result"], ["set.v2/result-1", "set.v2/result-2"]),
            ("NumPy output and its text without extension in a dotted folder", "run.vx",
             ["-f", "npy", "-o", "{folder}/set.v2/result"],
             ["set.v2/result-1", "set.v2/result-2", "set.v2/result.txt"]),
            ("several dots in the recording's name", "my.run.vx", [],
             ["my.run-1.csv", "my.run-2.csv"]),
            ("upper-case extension", "RUN.VX", [], ["RUN-1.csv", "RUN-2.csv"]),
            ("spaces and non-ASCII in the name", "Messung µV 2.vx", [],
             ["Messung µV 2-1.csv", "Messung µV 2-2.csv"]),
            ("binary format", "run.vx", ["-f", "mat"], ["run-1.mat", "run-2.mat"]),
        ]
        recording = fx.gauge(5)
        for i, (case, name, args, outputs) in enumerate(cases):
            with self.subTest(case):
                folder = self.folder / str(i)
                path = self.write(recording, "%d/%s" % (i, name))
                for output in outputs:
                    (folder / output).parent.mkdir(parents=True, exist_ok=True)
                (folder / outputs[0]).write_bytes(b"older output")
                self.convert("-q", "--row-count-limit", "3",
                             *[a.format(folder=folder) for a in args], path)
                self.assertEqual(self.files(folder), sorted(outputs + [name]))
                self.assertNotEqual((folder / outputs[0]).read_bytes(), b"older output")

    def test_relative_paths_name_outputs_beside_the_recording(self):
        recording = fx.gauge(5)
        every, first, rest = slice(None), slice(0, 3), slice(3, None)
        # (arguments, run in folder, expected outputs with the rows each holds)
        cases = [
            (["run.vx"], "", [("run.csv", every)]),
            (["sub/run.vx"], "", [("sub/run.csv", every)]),
            (["../run.vx"], "sub", [("run.csv", every)]),
            (["--row-count-limit", "3", "run.vx"], "", [("run-1.csv", first), ("run-2.csv", rest)]),
            (["-o", "x.csv", "sub/run.vx"], "", [("x.csv", every)]),
        ]
        for i, (args, where, outputs) in enumerate(cases):
            with self.subTest(args=args, folder=where):
                folder = self.folder / str(i)
                self.write(recording, "%d/run.vx" % i)
                self.write(recording, "%d/sub/run.vx" % i)
                self.convert("-q", *args, cwd=folder / where)
                self.assertEqual(self.files(folder),
                                 sorted([n for n, _ in outputs] + ["run.vx", "sub/run.vx"]))
                for name, rows in outputs:
                    self.assertEqual((folder / name).read_bytes(),
                                     recording.csv_text(recording.rows[rows]), name)

    def test_console_notes_say_why_a_file_ended(self):
        renaming = "    ...renaming output files..."
        # The notes, the last the recording's closing line ("{}": its folder).
        cases = [
            (["--row-count-limit", "4"],
             ["    ...reached row limit (--row-count-limit=4)", renaming,
              "{}/run.vx: converted, 10 rows -> {}/run-1.csv ... {}/run-3.csv (3 files)"]),
            (["--file-size-limit", "600"],
             ["    ...reached file size limit (--file-size-limit=600)", renaming,
              "{}/run.vx: converted, 10 rows -> {}/run-1.csv ... {}/run-2.csv (2 files)"]),
            (["--slice", "1:5:"], ["    ...reached end of slice (--slice[2:5:1])",
                                   "{}/run.vx: converted, 4 rows -> {}/run.csv"]),
            (["--row-count-limit", "1", "--max-output-files", "2"],
             ["    ...exceeded maximum output files (use --max-output-files to increase limit)",
              renaming, "{}/run.vx: converted with a warning, 2 rows -> {}/run-1.csv ... {}/run-2.csv (2 files)"]),
            ([], ["{}/run.vx: converted, 10 rows -> {}/run.csv"]),
        ]
        recording = fx.gauge(10)
        for i, (args, notes) in enumerate(cases):
            with self.subTest(args=args):
                path = self.write(recording, "%d/run.vx" % i)
                notes = [note.replace("{}", str(path.parent)) for note in notes]
                # Stopping early is a warning, which -q keeps.
                warnings = [("vxconvert: %s: warning: stopped after 2 output files "
                             "(--max-output-files); the rest of the recording was not converted; "
                             "2 rows written" % path).encode()] if "--max-output-files" in args else []
                done = self.convert(*args, path)
                lines = done.stdout.decode().splitlines()
                for note in notes:
                    self.assertIn(note, lines)
                self.assertEqual(lines[-1], notes[-1])
                self.assertEqual(done.stderr.splitlines(), warnings)
                quiet = self.convert("-q", *args, path)
                self.assertEqual(quiet.stdout, b"")
                self.assertEqual(quiet.stderr.splitlines(), warnings)


if __name__ == "__main__":
    unittest.main()
