"""The vxconvert command line: exit statuses, several recordings and folders, CSV on standard
output, --slice, --info, refusing to overwrite an input, and cancelling with Ctrl-C."""

import os
import re
import signal
import subprocess
import time
import unittest

import h5py
import numpy
import scipy.io

import conversion_fixture as fx

FORMATS = ["csv", "hdf5", "mat", "npy"]


damaged = fx.damaged
marker_mismatch = fx.marker_mismatch


# (case, recording or raw bytes, exit status, text after "vxconvert: PATH: " on standard error).
# All but the last fail before any output is opened.
READER_FAILURES = [
    ("bad magic", damaged(extra=["magic VY"]), 6, "6: Unrecognised file format"),
    ("magic reversed", damaged(extra=["magic XV"]), 6, "6: Unrecognised file format"),
    ("unsupported version", damaged(version="7"), 5, "5: Unsupported file version"),
    ("version 0", damaged(version="0"), 5, "5: Unsupported file version"),
    ("empty file", b"", 2, "2: Unexpected end of file while reading"),
    ("preamble cut short", b"VX", 2, "2: Unexpected end of file while reading"),
    ("header cut short", damaged(extra=["truncate_at 20"]), 2,
     "2: Unexpected end of file while reading"),
    ("no channels", damaged(channels=[], data=[]), 6, "6: Bad output specification"),
    ("thirteen channels", damaged(channels=[(i, 0.0, "*0.25") for i in range(13)]), 6,
     "6: Unrecognised file format: channel 12 is outside 0-11"),
    ("record specification without '<'", damaged(record="s16", data=[]), 7,
     "7: Bad record specification"),
    ("record not whole bytes", damaged(record="<s12", data=[]), 8, "8: Bad record size"),
    ("bad processing specification", damaged(channels=[(0, 0.0, "x1")]), 9,
     "9: Bad processing specification"),
    ("bad output specification", damaged(output="{t"), 10, "10: Bad output specification"),
    ("unknown identifier", damaged(output="{t},{x}"), 10,
     "10: Invalid identifier in output specification"),
    # A few kilobytes of recording would otherwise become gigabytes of padding.
    ("format width past the bound", damaged(output="{t},{T:1500000000.3f}"), 10,
     "10: Bad output specification: column 2 (T) asks for a width above 128"),
    ("marker holds the wrong value", marker_mismatch(), 7, "7: Input file corrupted"),
]

# Command lines that are wrong; every one exits with 64 and writes nothing. "REC" is a recording.
BAD_COMMAND_LINES = [
    ["--bogus", "REC"],
    ["-x", "REC"],
    ["-f", "xls", "REC"],
    ["REC", "-f"],
    ["--row-count-limit", "ten", "REC"],
    ["--file-size-limit", "12q", "REC"],
    ["--max-output-files", "-1", "REC"],
    ["--slice", "1:2:0", "REC"],
    ["--slice", "a:b:c", "REC"],
    ["--slice", "1:2:3:4", "REC"],
    ["-o", "out.csv", "REC", "REC2"],
    ["-f", "npy", "-o", "-", "REC"],
    ["-O", "REC2", "REC"],
    [],
]


class CommandLineTest(fx.ConversionCase):

    def recording(self, source, name):
        if isinstance(source, bytes):
            path = self.folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(source)
            return path
        return self.write(source, name)

    def test_reader_failures_exit_with_their_code(self):
        for i, (case, source, code, message) in enumerate(READER_FAILURES):
            with self.subTest(case):
                path = self.recording(source, "%d/bad.vx" % i)
                done = self.convert("-q", path, expect=code)
                self.assertIn(("vxconvert: %s: %s" % (path, message)).encode(),
                              done.stderr.splitlines())
                left = [n for n in self.files(path.parent) if n != "bad.vx"]
                if message == "7: Input file corrupted":  # rows were written before it
                    self.assertEqual([n for n in left if "-temp-" not in n], [])
                else:
                    self.assertEqual(left, [])

    def test_missing_input_exits_with_1(self):
        path = self.folder / "absent.vx"
        done = self.convert("-q", path, expect=1)
        self.assertTrue(done.stderr.startswith(("vxconvert: %s: 1: " % path).encode()),
                        done.stderr)
        self.assertEqual(self.files(), [])

    def test_marker_mismatch_is_announced(self):
        path = self.write(marker_mismatch())
        done = self.convert(path, expect=7)
        self.assertIn(b"Input file corrupted, aborting...", done.stderr.splitlines())

    def test_quiet_silences_the_readers_line_too(self):
        path = self.write(marker_mismatch())
        done = self.convert("-q", path, expect=7)
        self.assertEqual(done.stderr, ("vxconvert: %s: 7: Input file corrupted\n" % path).encode())
        self.assertEqual(done.stdout, b"")

    def test_unwritable_output_folder_exits_with_3(self):
        path = self.write(fx.gauge(5))
        for form in FORMATS:
            with self.subTest(form):
                target = self.folder / "missing" / ("out." + form)
                done = self.convert("-q", "-f", form, "-o", target, path, expect=3)
                self.assertTrue(done.stderr.startswith(("vxconvert: %s: 3: " % path).encode()),
                                done.stderr)
                self.assertEqual(self.files(), ["run.vx"])

    def test_first_failure_gives_the_status_and_the_rest_still_convert(self):
        good = fx.gauge(7)
        # (case, recordings in command-line order, exit status)
        cases = [
            ("failures among good ones",
             [("a.vx", good), ("b.vx", damaged(extra=["magic VY"])), ("c.vx", good),
              ("d.vx", damaged(version="7"))], 6),
            ("first failure wins", [("a.vx", damaged(version="7")), ("b.vx", good),
                                    ("c.vx", damaged(extra=["magic VY"]))], 5),
            ("all good", [("a.vx", good), ("b.vx", good)], 0),
        ]
        for i, (case, recordings, code) in enumerate(cases):
            with self.subTest(case):
                paths = [self.write(r, "%d/%s" % (i, name)) for name, r in recordings]
                done = self.convert("-q", *paths, expect=code)
                failed = [p for p, (_, r) in zip(paths, recordings) if r is not good]
                converted = [p for p in paths if p not in failed]
                self.assertEqual(
                    [line.split(b": ")[1] for line in done.stderr.splitlines()],
                    [str(p).encode() for p in failed])
                self.assertEqual(self.files(paths[0].parent),
                                 sorted([p.name for p in paths] +
                                        [p.with_suffix(".csv").name for p in converted]))
                for p in converted:
                    self.assertEqual(p.with_suffix(".csv").read_bytes(), good.csv_text())

    def test_bad_command_lines_exit_with_64_and_a_hint(self):
        rec = self.write(fx.gauge(3), "rec.vx")
        rec2 = self.write(fx.gauge(3), "rec2.vx")
        for args in BAD_COMMAND_LINES:
            with self.subTest(args=args):
                actual = [{"REC": rec, "REC2": rec2}.get(a, a) for a in args]
                done = self.convert(*actual, expect=64)
                self.assertIn(b"--help", done.stderr)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(self.files(), ["rec.vx", "rec2.vx"])

    def test_help_and_version(self):
        shown = self.convert("--help")
        for option in [b"--format", b"--output", b"--file-size-limit", b"--row-count-limit",
                       b"--max-output-files", b"--slice", b"--info", b"--quiet"]:
            self.assertIn(option, shown.stdout)
        self.assertIn(fx.VERSION.encode(), self.convert("--version").stdout)

    def test_csv_to_standard_output_keeps_the_stream_clean(self):
        recording = fx.gauge(30)
        path = self.write(recording)
        # (arguments, records written, standard error); no limit applies to standard output.
        closing = ("%s: converted, {} rows -> standard output" % path).encode()
        cases = [
            ([], range(1, 31), [closing.replace(b"{}", b"30")]),
            (["--row-count-limit", "2", "--file-size-limit", "100", "--max-output-files", "1"],
             range(1, 31), [closing.replace(b"{}", b"30")]),
            (["-q"], range(1, 31), []),
            (["-f", "csv", "--slice", "1:9:"], range(2, 10),
             [b"    ...reached end of slice (--slice[2:9:1])", closing.replace(b"{}", b"8")]),
        ]
        for args, numbers, notes in cases:
            with self.subTest(args=args):
                done = self.convert(*args, "-o", "-", path)
                self.assertEqual(done.stdout,
                                 recording.csv_text([recording.rows[n - 1] for n in numbers]))
                self.assertEqual(done.stderr.splitlines(), notes)
                self.assertEqual(self.files(), ["run.vx"])

    def test_quiet_leaves_errors_and_warnings_only(self):
        path = self.write(fx.gauge(10))
        bad = self.write(damaged(version="7"), "bad.vx")
        cut = ("vxconvert: %s: warning: stopped after 2 output files (--max-output-files); the "
               "rest of the recording was not converted; 6 rows written" % path).encode()
        mat_note = b"Option --mat applies --file-size-limit=1610612736"
        # (arguments, exit status, standard error with -q, a note that shows without -q)
        cases = [
            (["-f", "mat", "--file-size-limit", "2G", path], 0, [], mat_note),
            (["--row-count-limit", "3", path], 0, [], b"    ...renaming output files..."),
            (["--row-count-limit", "3", "--max-output-files", "2", path], 0, [cut],
             b"    ...exceeded maximum output files (use --max-output-files to increase limit)"),
            (["-f", "npy", "--row-count-limit", "3", "--max-output-files", "2", path], 0, [cut],
             ("%s: converted with a warning, 6 rows -> %s ... %s (2 files)"
              % (path, path.with_name("run-1.npy"), path.with_name("run-2.npy"))).encode()),
            ([bad, path], 5, [("vxconvert: %s: 5: Unsupported file version" % bad).encode()],
             ("%s: converted, 10 rows -> %s" % (path, path.with_suffix(".csv"))).encode()),
            (["--slice", "20:", path], 0,
             [("vxconvert: %s: warning: no rows written: the slice 20: selects none of the recording's 10 rows"
               % path).encode()],
             ("%s: converted with a warning, 0 rows -> %s" % (path, path.with_suffix(".csv"))).encode()),
        ]
        for args, code, errors, note in cases:
            with self.subTest(args=args):
                quiet = self.convert("-q", *args, expect=code)
                self.assertEqual(quiet.stdout, b"")
                self.assertEqual(quiet.stderr.splitlines(), errors)
                loud = self.convert(*args, expect=code)
                self.assertIn(note, (loud.stdout + loud.stderr).splitlines())
                for line in errors:
                    self.assertIn(line, loud.stderr.splitlines())

    def test_an_output_without_rows_is_a_warning(self):
        path = self.write(fx.gauge(50))
        output = path.with_suffix(".csv")
        span = "(t = 0.125 to 0.223 s)"
        # (arguments, exit status, the warning after "PATH: ", or None); the output stands either way.
        cases = [
            (["--time-range", "5:6"], 0,
             "warning: no rows written: the time range 5:6 holds none of the recording's rows " + span),
            (["--time-range", ":0.1"], 0,
             "warning: no rows written: the time range :0.1 holds none of the recording's rows " + span),
            (["--time-range", "0.15:0.2", "--slice", "0:2"], 0,
             "warning: no rows written: the slice 0:2 selects none of the rows in the time range 0.15:0.2 "
             "(rows 13 to 37)"),
            (["--slice", "60:"], 0, "warning: no rows written: the slice 60: selects none of the recording's 50 rows"),
            (["--strict", "--time-range", "5:6"], 65,
             "65: no rows written: the time range 5:6 holds none of the recording's rows " + span),
            (["--time-range", "0.15:0.2", "--slice", "20:"], 0, None),
        ]
        for args, status, warning in cases:
            with self.subTest(args=args):
                for quiet in [[], ["-q"]]:
                    done = self.convert(*quiet, *args, path, expect=status)
                    self.assertEqual(done.stderr.decode().splitlines(),
                                     ["vxconvert: %s: %s" % (path, warning)] if warning else [])
                    rows = 18 if warning is None else 0
                    closing = ("%s: converted%s, %d rows -> %s"
                               % (path, "" if warning is None else " with a warning", rows, output))
                    # The row that passes the range's end ends the output with a note.
                    notes = ["    ...reached end of time range"] if warning is None else []
                    self.assertEqual(done.stdout.decode().splitlines(),
                                     [] if quiet or status else notes + [closing])
                    self.assertEqual(output.read_bytes(), fx.gauge(50).csv_text(fx.gauge(50).rows[20:38]
                                                                                if warning is None else []))

    def test_each_recording_ends_with_a_line_naming_it(self):
        paths = [self.write(fx.gauge(10 + k), "r%d.vx" % k) for k in range(4)]
        missing = self.folder / "missing.vx"
        done = self.convert("-j", "3", "--skip-existing", *paths[:2], missing, *paths[2:], expect=1)
        self.assertEqual(sorted(done.stdout.decode().splitlines()),
                         ["%s: converted, %d rows -> %s" % (p, 10 + k, p.with_suffix(".csv"))
                          for k, p in enumerate(paths)])
        self.assertEqual(done.stderr.decode().splitlines(), [
            "vxconvert: %s: 1: Failed to open input file (2: No such file or directory)" % missing,
            "vxconvert: 5 recordings: 4 converted, 0 with warnings, 1 failed, 0 skipped (up to date); "
            "outputs beside the recordings"])
        later = time.time() + 60
        os.utime(paths[1], (later, later))
        done = self.convert("-j", "1", "--skip-existing", *paths)
        self.assertEqual(done.stdout.decode().splitlines(),
                         ["%s: skipped, its outputs are up to date" % paths[0],
                          "%s: converted, 11 rows -> %s" % (paths[1], paths[1].with_suffix(".csv"))] +
                         ["%s: skipped, its outputs are up to date" % p for p in paths[2:]])

    def test_slice_selects_the_rows_a_python_slice_does(self):
        recording = fx.gauge(12)
        path = self.write(recording)
        for text in [":", "::2", "1::2", "0:3", ":1", "2:9", "10:", "0:5:2", "1:9:3", "3:4:100",
                     "11:100", "12:", "0:0", "5:2", "5:5:3"]:
            with self.subTest(text):
                done = self.convert("-q", "--slice", text, "-o", "-", path)
                parts = [int(p) if p else None for p in (text.split(":") + [""])[:3]]
                self.assertEqual(done.stdout, recording.csv_text(recording.rows[slice(*parts)]))

    def test_an_empty_slice_gives_the_header_alone(self):
        path = self.write(fx.gauge(5))
        for form in FORMATS:
            with self.subTest(form):
                self.convert("-q", "-f", form, "--slice", "3:3", path)
        self.assertEqual(len(numpy.load(path.with_suffix(".npy"))), 0)
        self.assertEqual(scipy.io.loadmat(path.with_suffix(".mat"))["tarn"]["data"][0, 0].shape,
                         (0, 9))
        with h5py.File(path.with_suffix(".hdf5"), "r") as f:
            self.assertEqual(f["tarn"].shape, (0,))
        self.assertEqual(path.with_suffix(".csv").read_bytes(), fx.gauge(5).csv_text([]))

    def test_info_prints_the_header_and_converts_nothing(self):
        recording = fx.gauge(5)
        path = self.write(recording)
        done = self.convert("--info", path)
        shown = done.stdout.decode("utf-8")
        expected = [recording.record, "*0.5+1:*1:*1", "*1e-3:/4:-0.25", "0.002", "1773487200"]
        expected += recording.formats + recording.names + recording.text
        for item in expected:
            self.assertIn(item, shown)
        self.assertEqual(self.files(), ["run.vx"])

    def test_info_of_a_damaged_recording_fails_with_its_code(self):
        path = self.write(damaged(version="7"))
        self.convert("--info", path, expect=5)

    def test_folders_are_searched_for_recordings(self):
        recording = fx.gauge(4)
        layout = {
            "data/a.vx": True,
            "data/sub/B.VX": True,
            "data/sub/deeper/c.Vx": True,
            "data/.hidden/d.vx": False,
            "data/sub/.e.vx": False,
            "elsewhere/f.vx": False,
        }
        for name in layout:
            self.write(recording, name)
        (self.folder / "data" / "notes.txt").write_text("not a recording")
        os.symlink(self.folder / "elsewhere", self.folder / "data" / "link")
        os.symlink(self.folder / "data", self.folder / "data" / "sub" / "loop")
        self.convert("-q", self.folder / "data")
        outputs = sorted(os.path.splitext(n)[0] + ".csv" for n, found in layout.items() if found)
        self.assertEqual(self.files(), sorted(outputs + list(layout) + ["data/notes.txt"]))
        for name in outputs:
            self.assertEqual((self.folder / name).read_bytes(), recording.csv_text())

    def test_a_folder_without_recordings_is_named_in_a_warning(self):
        self.write(fx.gauge(3), "full/run.vx")
        (self.folder / "empty" / "sub").mkdir(parents=True)
        (self.folder / "empty" / "notes.txt").write_text("not a recording")
        warning = b"vxconvert: empty: no recordings (*.vx) in this folder"
        # (paths, the outputs) with -q: a warning, not a failure
        cases = [
            (["empty"], []),
            (["empty", "full"], ["full/run.csv"]),
        ]
        for paths, outputs in cases:
            with self.subTest(paths=paths):
                done = self.convert("-q", *paths, cwd=self.folder)
                self.assertEqual(done.stderr.splitlines(), [warning])
                self.assertEqual([n for n in self.files() if n.endswith(".csv")], outputs)

    def test_an_input_is_never_overwritten(self):
        recording = fx.gauge(4)
        # (case, recordings, arguments; "REC" is the first recording)
        cases = [
            ("output named as the input", ["run.vx"], ["-o", "REC"]),
            ("recording whose name ends in the format's extension", ["log.csv"], []),
            ("output of one is another input", ["a.vx", "a.mat"], ["-f", "mat"]),
        ]
        for i, (case, names, args) in enumerate(cases):
            with self.subTest(case):
                paths = [self.write(recording, "%d/%s" % (i, n)) for n in names]
                before = [p.read_bytes() for p in paths]
                done = subprocess.run(
                    [fx.VXCONVERT, "-q"] + [str(paths[0]) if a == "REC" else a for a in args] +
                    [str(p) for p in paths], capture_output=True, timeout=60)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(str(paths[0]).encode(), done.stderr)
                self.assertEqual([p.read_bytes() for p in paths], before)

    def test_progress_bar_only_on_a_terminal(self):
        path = self.folder / "mid.vx"
        made = subprocess.run([fx.VXGEN, "synth", "--channels", "2", "--records", "200000",
                               str(path)], capture_output=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        # (arguments, a bar is drawn)
        cases = [(["-f", "csv"], True), (["-f", "mat"], True), (["-f", "npy"], True),
                 (["-f", "hdf5"], True), (["-q", "-f", "csv"], False)]
        for args, drawn in cases:
            with self.subTest(args=args):
                terminal, attached = os.openpty()
                with open(terminal, "rb", buffering=0) as shown:
                    started = subprocess.Popen([fx.VXCONVERT] + args + [str(path)],
                                               stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=attached)
                    os.close(attached)
                    text = b""
                    try:
                        while chunk := shown.read(65536):
                            text += chunk
                    except OSError:  # the terminal's end, once the program has closed it
                        pass
                self.assertEqual(started.wait(timeout=60), 0)
                percents = [int(p) for p in re.findall(rb"(\d+)%", text)]
                if drawn:
                    self.assertEqual(percents[-1:], [100], text[-300:])
                    self.assertEqual(percents, sorted(percents), "progress went back")
                else:
                    self.assertEqual(text, b"")

    def test_interrupt_cancels_with_12_and_leaves_no_final_output(self):
        big = self.folder / "big.vx"
        made = subprocess.run([fx.VXGEN, "synth", "--channels", "4", "--records", "4000000",
                               "--chunk-bytes", "65536", str(big)], capture_output=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        small = self.write(fx.gauge(3), "small.vx")
        # (format, recordings); a cancelled run does not go on with the next recording (one job
        # at a time, so that the next one has not started yet).
        cases = [(form, [big]) for form in FORMATS] + [("csv", [big, small])]
        for form, paths in cases:
            with self.subTest(format=form, recordings=len(paths)):
                started = subprocess.Popen([fx.VXCONVERT, "-q", "-j", "1", "-f", form] + paths,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                deadline = time.monotonic() + 30
                while (started.poll() is None and time.monotonic() < deadline
                       and not any("-temp-" in n for n in self.files())):
                    time.sleep(0.005)
                started.send_signal(signal.SIGINT)
                _, err = started.communicate(timeout=60)
                self.assertEqual(started.returncode, 12, err)
                self.assertEqual(err.splitlines(),
                                 [("vxconvert: %s: 12: Cancelled" % big).encode()])
                # The NumPy header comments are written beside the output when it starts.
                left = [n for n in self.files() if n not in ("big.vx", "small.vx", "big.txt")]
                self.assertTrue(all("-temp-" in n for n in left), left)
                for name in left:
                    (self.folder / name).unlink()


if __name__ == "__main__":
    unittest.main()
