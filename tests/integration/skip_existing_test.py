"""--skip-existing: a re-run converts only the recordings whose outputs are missing, incomplete or
older than they are, counts the others as skipped, and leaves no parts of an earlier split beside
the new outputs."""

import os
import re
import time
import unittest

import conversion_fixture as fx

FORMATS = {"csv": [".csv"], "npy": [".npy", ".txt"], "mat": [".mat"], "hdf5": [".hdf5"],
           "parquet": [".parquet"]}


def summary(done):
    return re.search(r"^vxconvert: (\d+) recordings: (.*);", done.stderr.decode(), re.M).group(2)


class SkipExistingTest(fx.ConversionCase):

    def setUp(self):
        super().setUp()
        self.recording = fx.gauge(40)
        for name in ["a.vx", "b.vx", "c.vx"]:
            self.write(self.recording, "in/" + name)
        self.inputs = self.folder / "in"

    def stamps(self):
        """Every file below the test's folder with its modification time in nanoseconds."""
        return {name: (self.folder / name).stat().st_mtime_ns for name in self.files()}

    def age(self, path, hours):
        """Sets the file's modification time to `hours` ago."""
        stamp = time.time() - hours * 3600
        os.utime(path, (stamp, stamp))

    def test_a_second_run_of_each_format_converts_nothing(self):
        for form, extensions in FORMATS.items():
            with self.subTest(form):
                out = self.folder / form
                first = self.convert("-f", form, "-j", "2", "--skip-existing", "-O", out, self.inputs)
                self.assertEqual(summary(first), "3 converted, 0 with warnings, 0 failed, 0 skipped (up to date)")
                self.assertEqual(self.files(out), sorted(n + e for n in "abc" for e in extensions))
                before = self.stamps()
                second = self.convert("-f", form, "-j", "2", "--skip-existing", "-O", out, self.inputs)
                self.assertEqual(summary(second), "0 converted, 0 with warnings, 0 failed, 3 skipped (up to date)")
                self.assertEqual(self.stamps(), before)

    def test_only_what_is_missing_or_older_converts_again(self):
        # Each case changes the outputs of a first run or its recordings, and names the outputs a
        # re-run writes, the recordings that fail and the exit status.
        cases = [
            ("nothing changed", lambda: None, [], 0, 0),
            ("a recording touched", lambda: os.utime(self.inputs / "b.vx"), ["b.csv"], 0, 0),
            ("an output removed", lambda: (out / "c.csv").unlink(), ["c.csv"], 0, 0),
            ("an output older than its recording", lambda: self.age(out / "a.csv", 3), ["a.csv"], 0, 0),
            ("an output as old as its recording",
             lambda: os.utime(out / "a.csv", ns=((self.inputs / "a.vx").stat().st_mtime_ns,) * 2), ["a.csv"],
             0, 0),
            ("a folder at an output's name", lambda: ((out / "c.csv").unlink(), (out / "c.csv").mkdir()), [], 1, 3),
        ]
        for k, (name, change, converted, failed, status) in enumerate(cases):
            out = self.folder / ("out%d" % k)
            with self.subTest(name):
                self.convert("-O", out, self.inputs)
                for recording in ["a.vx", "b.vx", "c.vx"]:
                    self.age(self.inputs / recording, 2)
                change()
                before = self.stamps()
                done = self.convert("--skip-existing", "-O", out, self.inputs, expect=status)
                after = self.stamps()
                self.assertEqual(sorted(n for n in after if before.get(n) != after[n]),
                                 [out.name + "/" + n for n in converted])
                self.assertEqual(summary(done), "%d converted, 0 with warnings, %d failed, %d skipped (up to date)"
                                 % (len(converted), failed, 3 - len(converted) - failed))
                for output in self.files(out):
                    self.assertEqual((out / output).read_bytes(), self.recording.csv_text(), output)

    def test_a_split_recording_is_whole_only_with_every_part(self):
        parts = ["run-%d.csv" % k for k in range(1, 5)]
        # Each case changes a whole set of four parts (12 rows each, 4 in the last); `whole` says whether the
        # re-run leaves it alone. One converted again ends with exactly its own four parts.
        cases = [
            ("every part", lambda: None, True),
            ("the second part missing", lambda: (out / "run-2.csv").unlink(), False),
            ("a part older than the recording", lambda: self.age(out / "run-3.csv", 3), False),
            ("the unsplit name beside the parts", lambda: (out / "run.csv").write_text("old"), False),
            ("a part in another width", lambda: (out / "run-01.csv").write_text("old"), False),
            ("a tenth part", lambda: (out / "run-10.csv").write_text("old"), False),
            ("the only part", lambda: [(out / p).unlink() for p in parts[1:]], False),
            ("another recording's parts", lambda: (out / "run2-1.csv").write_text("other"), True),
        ]
        recording = self.write(self.recording)
        for k, (name, change, whole) in enumerate(cases):
            out = self.folder / ("split%d" % k)
            with self.subTest(name):
                self.convert("--row-count-limit", "12", "-O", out, recording)
                self.age(recording, 2)
                self.assertEqual(self.files(out), parts)
                change()
                listed = self.files(out)
                # A second recording, so that the run prints its summary.
                done = self.convert("--skip-existing", "--row-count-limit", "12", "-O", out, recording,
                                    self.inputs / "a.vx")
                self.assertRegex(summary(done), ", %d skipped" % (1 if whole else 0))
                others = [n for n in listed if n.startswith("run2")]
                written = sorted(n for n in self.files(out) if not n.startswith("a-"))
                self.assertEqual(written, listed if whole else sorted(parts + others))
                if not whole:
                    for k, part in enumerate(parts):
                        self.assertEqual((out / part).read_bytes(),
                                         self.recording.csv_text(self.recording.rows[12 * k:12 * k + 12]), part)

    def test_a_new_split_leaves_none_of_the_earlier_parts(self):
        out = self.folder / "split"
        recording = self.write(self.recording)
        self.convert("--row-count-limit", "6", "-O", out, recording)
        self.assertEqual(len(self.files(out)), 7)
        (out / "run-3.csv").unlink()
        self.convert("--skip-existing", "--row-count-limit", "15", "-O", out, recording)
        self.assertEqual(self.files(out), ["run-1.csv", "run-2.csv", "run-3.csv"])
        (out / "run-2.csv").unlink()
        self.convert("--skip-existing", "-O", out, recording)
        self.assertEqual(self.files(out), ["run.csv"])
        self.assertEqual((out / "run.csv").read_bytes(), self.recording.csv_text())

    def test_outputs_cut_short_are_converted_again(self):
        whole = (self.inputs / "a.vx").read_bytes()
        (self.inputs / "b.vx").write_bytes(whole[:len(whole) - 5])
        warned = "vxconvert: %s: warning: " % (self.inputs / "b.vx")
        cut = warned + "the file ends inside a chunk"
        # (format, extra options, b.vx's warning, the summary of each run after the first): a
        # recording whose data ended early, by a cut or by the file limit, never counts as up to date.
        cases = [
            ("csv", [], cut, "0 converted, 1 with warnings, 0 failed, 2 skipped (up to date)"),
            ("npy", [], cut, "0 converted, 1 with warnings, 0 failed, 2 skipped (up to date)"),
            ("hdf5", [], cut, "0 converted, 1 with warnings, 0 failed, 2 skipped (up to date)"),
            ("csv", ["--row-count-limit", "10", "--max-output-files", "2"], warned + "stopped after 2 output files",
             "0 converted, 3 with warnings, 0 failed, 0 skipped (up to date)"),
        ]
        for form, options, cut, again in cases:
            with self.subTest(form=form, options=options):
                out = self.folder / ("again-" + form + "-".join(options))
                first = self.convert("-f", form, *options, "--skip-existing", "-O", out, self.inputs)
                self.assertIn(cut, first.stderr.decode())
                stamps = {(out / n).stat().st_mtime_ns for n in self.files(out)
                          if n.startswith("b") and n.endswith("." + form)}
                self.assertEqual(stamps, {(self.inputs / "b.vx").stat().st_mtime_ns})
                for run in range(2):
                    done = self.convert("-f", form, *options, "--skip-existing", "-O", out, self.inputs)
                    self.assertEqual(summary(done), again)
                    self.assertIn(cut, done.stderr.decode())

    def test_refused_and_left_out_of_the_summary_without_it(self):
        recording = self.write(self.recording)
        done = self.convert("--skip-existing", "-o", "-", recording, expect=64)
        self.assertIn(b"--skip-existing needs output files", done.stderr)
        done = self.convert("-O", self.folder / "out", self.inputs)
        self.assertEqual(summary(done), "3 converted, 0 with warnings, 0 failed")


if __name__ == "__main__":
    unittest.main()
