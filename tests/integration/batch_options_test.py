"""vxconvert for batch work: -O mirrors folder trees, -j converts several recordings at once
without changing an output or the exit status, --columns keeps the listed columns in every format
(read back with NumPy, SciPy, h5py and pandas), --hdf5-compression writes deflated chunks that
h5py and pandas read, and --info --json parses as JSON."""

import copy
import json
import os
import unittest

import h5py
import numpy
import pandas
import scipy.io

import conversion_fixture as fx

FORMATS = ["csv", "hdf5", "mat", "npy"]


def selected(recording, positions, names_line_at=-1):
    """What converting the recording with --columns at these 0-based positions gives: those
    columns in that order, and the names line of the header text naming them."""
    chosen = copy.deepcopy(recording)
    chosen.formats = [recording.formats[p] for p in positions]
    chosen.names = [recording.names[p] for p in positions]
    chosen.rows = [tuple(row[p] for p in positions) for row in recording.rows]
    leader = recording.text[names_line_at][:len(recording.text[names_line_at]) -
                                           len(recording.text[names_line_at].lstrip("%#/ \t"))]
    chosen.text[names_line_at] = leader + ", ".join(chosen.names)
    return chosen


def mat_text(chars):
    return "".join(numpy.asarray(chars).ravel().tolist())


class OutputDirTest(fx.ConversionCase):

    def test_folder_trees_are_mirrored_and_the_archive_is_left_alone(self):
        recording = fx.gauge(5)
        archive = ["campaign/a.vx", "campaign/day1/b.vx", "campaign/day1/deep/C.VX", "single.vx"]
        for name in archive:
            self.write(recording, name)
        before = self.files()
        for form in FORMATS:
            with self.subTest(form):
                out = self.folder / ("out-" + form)
                self.convert("-q", "-f", form, "-O", out, self.folder / "campaign",
                             self.folder / "single.vx")
                names = ["a", "day1/b", "day1/deep/C", "single"]
                expected = [n + "." + form for n in names]
                if form == "npy":
                    expected += [n + ".txt" for n in names]
                self.assertEqual(self.files(out), sorted(expected))
                self.assertEqual([n for n in self.files() if not n.startswith("out-")], before)
        self.assertEqual((self.folder / "out-csv/day1/deep/C.csv").read_bytes(),
                         recording.csv_text())

    def test_several_folders_each_keep_their_name_below_the_output_folder(self):
        recording = fx.gauge(3)
        for name in ["day1/run.vx", "day1/sub/x.vx", "day2/run.vx", "top.vx"]:
            self.write(recording, "in/" + name)
        # (case, arguments after -O out, relative to in/; the outputs below out)
        cases = [
            ("one folder: its tree alone", ["day1"], ["run.csv", "sub/x.csv"]),
            ("one folder and a recording", ["day1", "top.vx"], ["run.csv", "sub/x.csv", "top.csv"]),
            ("two folders", ["day1", "day2"], ["day1/run.csv", "day1/sub/x.csv", "day2/run.csv"]),
            ("two folders spelled with a slash and a path", ["day1/", "../in/day2", "top.vx"],
             ["day1/run.csv", "day1/sub/x.csv", "day2/run.csv", "top.csv"]),
        ]
        for case, args, outputs in cases:
            with self.subTest(case):
                out = self.folder / "out"
                self.convert("-q", "-O", out, *args, cwd=self.folder / "in")
                self.assertEqual(self.files(out), outputs)
                for name in outputs:
                    self.assertEqual((out / name).read_bytes(), recording.csv_text())
                for name in outputs:
                    (out / name).unlink()

    def test_a_recording_named_twice_converts_once(self):
        recording = fx.gauge(3)
        self.write(recording, "recordings/run.vx")
        os.link(self.folder / "recordings/run.vx", self.folder / "hard.vx")
        # (case, paths after -O o)
        cases = [
            ("through its folder and itself", ["recordings", "recordings/run.vx"]),
            ("itself twice, spelled apart", ["recordings/run.vx", "./recordings//run.vx"]),
            ("through a hard link", ["recordings/run.vx", "hard.vx"]),
        ]
        for case, paths in cases:
            with self.subTest(case):
                done = self.convert("-O", "o", *paths, cwd=self.folder)
                self.assertEqual(done.stdout.decode().splitlines(),
                                 ["recordings/run.vx: converted, 3 rows -> o/run.csv"])
                self.assertEqual(done.stderr, b"")
                self.assertEqual(self.files(self.folder / "o"), ["run.csv"])
                self.assertEqual((self.folder / "o/run.csv").read_bytes(), recording.csv_text())
                (self.folder / "o/run.csv").unlink()

    def test_refusals(self):
        recording = fx.gauge(4)
        # (case, recordings, arguments after -q with OUT for the output folder, exit status,
        #  the recording refused)
        cases = [
            ("two recordings into one output", ["x/run.vx", "y/run.vx"],
             ["-O", "OUT", "x/run.vx", "y/run.vx"], 1, "y/run.vx"),
            ("two folders of one name into one output", ["a/day/run.vx", "b/day/run.vx"],
             ["-O", "OUT", "a/day", "b/day"], 1, "b/day/run.vx"),
            ("an output over an input", ["log.csv"], ["-O", ".", "log.csv"], 1, "log.csv"),
            ("a folder that cannot be made", ["run.vx"], ["-O", "blocked/sub", "run.vx"], 3,
             "run.vx"),
        ]
        for i, (case, names, args, code, refused) in enumerate(cases):
            with self.subTest(case):
                base = self.folder / str(i)
                for name in names:
                    self.write(recording, "%d/%s" % (i, name))
                (base / "blocked").write_text("a file where a folder would go")
                before = {n: (base / n).read_bytes() for n in self.files(base)}
                done = self.convert("-q", *[{"OUT": "out"}.get(a, a) for a in args],
                                    expect=code, cwd=base)
                self.assertEqual([line.split(b": ")[1] for line in done.stderr.splitlines()],
                                 [refused.encode()])
                for name, content in before.items():
                    self.assertEqual((base / name).read_bytes(), content, name)


class JobsTest(fx.ConversionCase):

    def test_outputs_do_not_depend_on_the_number_of_jobs(self):
        recordings = [fx.gauge(300 + 97 * k) for k in range(5)] + [fx.supply_v1(250)]
        for k, recording in enumerate(recordings):
            self.write(recording, "in/r%d.vx" % k)
        for form in ["csv", "mat", "npy"]:
            with self.subTest(form):
                contents = {}
                for jobs in ["1", "3"]:
                    out = self.folder / ("out-%s-%s" % (form, jobs))
                    self.convert("-q", "-j", jobs, "-f", form, "--row-count-limit", "200",
                                 "-O", out, self.folder / "in")
                    contents[jobs] = {n: (out / n).read_bytes() for n in self.files(out)}
                self.assertEqual(contents["1"], contents["3"])
                # 300, 397, 494, 591 and 688 rows and 250 rows, 200 rows a file; plus the
                # header text of each NumPy output.
                self.assertEqual(len(contents["1"]), 16 if form != "npy" else 22)

    def test_the_exit_status_is_that_of_the_first_failure_in_argument_order(self):
        # The second recording fails late, at a damaged marker near its end; the third at once.
        # With three jobs the third fails first, but the status is still the second's.
        late = fx.gauge(30000)
        channel, _, *values = late.data[-5]
        late.data[-5] = (channel, 0x5A, *values)
        early = fx.ramp(3, text=["% Time, Level"])
        early.extra = ["magic VY"]
        paths = [self.write(fx.gauge(20), "a.vx"), self.write(late, "b.vx"),
                 self.write(early, "c.vx"), self.write(fx.gauge(20), "d.vx")]
        for jobs in ["1", "3"]:
            with self.subTest(jobs=jobs):
                done = self.convert("-q", "-j", jobs, *paths, expect=7)
                failed = sorted(line.split(b": ")[1] for line in done.stderr.splitlines()
                                if line.startswith(b"vxconvert: "))
                self.assertEqual(failed, [str(paths[1]).encode(), str(paths[2]).encode()])
                for p in (paths[0], paths[3]):
                    self.assertEqual(p.with_suffix(".csv").read_bytes(), fx.gauge(20).csv_text())


class ColumnsTest(fx.ConversionCase):

    # (case, --columns, 0-based positions in the gauge recording)
    CHOICES = [
        ("by name", "Force,Time,Position", [3, 0, 2]),
        ("by number", "9,1", [8, 0]),
        ("names and numbers, one twice", "Time,5,Time", [0, 4, 0]),
        ("every column", "1,2,3,4,5,6,7,8,9", list(range(9))),
    ]

    def test_every_format_writes_the_chosen_columns_and_names_them(self):
        recording = fx.gauge(60)
        path = self.write(recording)
        for case, columns, positions in self.CHOICES:
            chosen = selected(recording, positions)
            names = list(chosen.names)
            if case == "names and numbers, one twice":
                names[2] = "Time_"  # names in one output are unique
            for form in FORMATS:
                with self.subTest(case, format=form):
                    output = self.folder / ("out." + form)
                    self.convert("-q", "-f", form, "--columns", columns, "-o", output, path)
                    if form == "csv":
                        self.assertEqual(output.read_bytes(), chosen.csv_text())
                    elif form == "npy":
                        array = numpy.load(output)
                        self.assertEqual(array.dtype.names, tuple(names))
                        self.assertEqual(array.tobytes(), chosen.value_matrix().tobytes())
                        output.unlink()
                        (self.folder / "out.txt").unlink()
                    elif form == "mat":
                        tarn = scipy.io.loadmat(output, chars_as_strings=False)["tarn"][0, 0]
                        self.assertEqual(numpy.ascontiguousarray(tarn["data"]).tobytes(),
                                         chosen.value_matrix().tobytes())
                        # The legend names as written, repeats included.
                        self.assertEqual([mat_text(e) for e in tarn["legend"].ravel()],
                                         chosen.names)
                        self.assertEqual(mat_text(tarn["comment"]), chosen.header_text)
                    else:
                        with h5py.File(output, "r") as f:
                            dataset = f["tarn"]
                            self.assertEqual(dataset.dtype.names, tuple(names))
                            self.assertEqual(dataset[()].tobytes(),
                                             chosen.value_matrix().tobytes())
                            comment = dataset.attrs["comment"][0]
                            self.assertEqual(comment.decode() if isinstance(comment, bytes)
                                             else comment, chosen.header_text)

    def test_a_recording_without_a_names_line_gets_one(self):
        recording = fx.ramp(8, columns=3, text=["% Run 12"])
        path = self.write(recording)
        self.convert("-q", "-f", "npy", "--columns", "3,unnamed", path)
        array = numpy.load(path.with_suffix(".npy"))
        # The names come from the first line, padded: "Run 12", "unnamed", "unnamed_".
        self.assertEqual(array.dtype.names, ("unnamed_", "unnamed"))
        self.assertEqual(path.with_suffix(".txt").read_text(),
                         "# % Run 12\n# % unnamed_, unnamed\n")

    def test_a_column_the_recording_lacks_is_refused_with_66_and_the_names(self):
        good = self.write(fx.gauge(5), "a.vx")
        other = self.write(fx.supply_v1(5), "b.vx")
        # (--columns, the refusal's text)
        cases = [
            ("Time,Force", "unknown column 'Force' (the columns are Time, Voltage, Current, "
                           "Temperature, Status)"),
            ("6", "unknown column 6 (the columns are Time, Voltage, Current, Temperature, "
                  "Status)"),
        ]
        for columns, why in cases:
            with self.subTest(columns):
                done = self.convert("-q", "--columns", columns, good, other, expect=66)
                self.assertEqual(done.stderr.decode().splitlines(),
                                 ["vxconvert: %s: 66: %s" % (other, why)])
                self.assertEqual(self.files(), ["a.csv", "a.vx", "b.vx"])
                (self.folder / "a.csv").unlink()


class Hdf5CompressionTest(fx.ConversionCase):

    def test_levels_deflate_with_shuffle_and_read_back_the_same(self):
        recording = fx.gauge(25000)
        path = self.write(recording)
        sizes = {}
        for level in ["0", "1", "6", "9"]:
            with self.subTest(level=level):
                output = self.folder / ("run-%s.hdf5" % level)
                self.convert("-q", "-f", "hdf5", "--hdf5-compression", level, "-o", output, path)
                with h5py.File(output, "r") as f:
                    dataset = f["tarn"]
                    self.assertEqual(dataset.chunks, (10000,))
                    if level == "0":
                        self.assertIsNone(dataset.compression)
                        self.assertFalse(dataset.shuffle)
                    else:
                        self.assertEqual(dataset.compression, "gzip")
                        self.assertEqual(dataset.compression_opts, int(level))
                        self.assertTrue(dataset.shuffle)
                    self.assertEqual(dataset[()].tobytes(), recording.row_array().tobytes())
                    frame = pandas.DataFrame(dataset[()])
                self.assertEqual(list(frame.columns), recording.names)
                self.assertTrue(numpy.array_equal(frame.to_numpy(),
                                                  recording.value_matrix(), equal_nan=True))
                sizes[level] = output.stat().st_size
        self.assertLess(sizes["1"], sizes["0"] * 0.8)
        self.assertLessEqual(sizes["9"], sizes["1"])


class InfoJsonTest(fx.ConversionCase):

    def test_each_recording_is_one_json_object(self):
        gauge = fx.gauge(5, text=['% Gauge "B" run\t7 at C:\\rig', "% Acquired " + fx.ACQUIRED,
                                  "% " + ", ".join(fx.GAUGE_NAMES)])
        supply = fx.supply_v1(5)
        paths = [self.write(gauge, "g.vx"), self.write(supply, "s.vx")]
        done = self.convert("--info", "--json", *paths)
        objects = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
        self.assertEqual(len(objects), 2)
        for info, path, recording in zip(objects, paths, [gauge, supply]):
            self.assertEqual(info["recording"], str(path))
            self.assertEqual(info["version"], int(recording.version))
            self.assertEqual(info["converter_version"], fx.VERSION)
            self.assertEqual(info["time_base"]["step"], recording.time_step)
            self.assertEqual(info["time_base"]["start"], recording.start_time)
            self.assertEqual([(c["record"], c["processing"]) for c in info["channels"]],
                             [(recording.record, p) for _, _, p in recording.channels])
            self.assertEqual([c["name"] for c in info["columns"]], recording.names)
            self.assertEqual([c["format"] for c in info["columns"]], recording.formats)
            self.assertEqual([c["number"] for c in info["columns"]],
                             list(range(1, len(recording.names) + 1)))
            self.assertEqual(info["header_text"], recording.header_text)
        self.assertEqual([c["source"] for c in objects[1]["columns"]],
                         ["t", "ch1[0]", "ch1[1]", "ch3[0]", "ch3[2]"])
        self.assertEqual(self.files(), ["g.vx", "s.vx"])


if __name__ == "__main__":
    unittest.main()
