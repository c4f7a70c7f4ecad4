"""Every format written under a limit on the size of any file the process writes (as `ulimit -f`
sets, with the signal that would kill the process ignored, so that writes past the limit fail with
"File too large"), at every tenth of the format's whole output: vxconvert and vxfile.convert()
either end with the output whole or fail with code 3 and its reason, leaving no output under its
final name; neither is ever ended by a signal."""

import pathlib
import resource
import signal
import subprocess
import sys
import unittest

import conversion_fixture as fx

# Each format with the code of its failed write: the CSV writer's prints fail as the C library's
# stream reports them (1), the others' own writes as output failures (3).
FORMATS = [("csv", [], ".csv", 1), ("npy", [], ".npy", 3), ("mat", [], ".mat", 3),
           ("mat", ["--mat-version", "7.3"], ".mat", 3), ("hdf5", [], ".hdf5", 3), ("parquet", [], ".parquet", 3)]

# vxfile.convert() in a process of its own, so that the limit applies to it alone; it prints the
# error's code, or nothing when the conversion went through.
PYTHON_CONVERT = """
import sys, vxfile
format, path, folder = sys.argv[1:]
try:
    vxfile.convert(path, format=format, output_dir=folder)
except vxfile.Error as e:
    print(e.code, e)
"""


def limited(size):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


class FileSizeLimitTest(fx.ConversionCase):

    def outputs(self, folder):
        return sorted(p.name for p in pathlib.Path(folder).iterdir() if "-temp-" not in p.name)

    def check_limits(self, form, extra, suffix, failure_code, run):
        """Runs `run(folder, limit)` at each tenth of the output's size; it returns the exit code
        (or error code) and the message."""
        self.write(fx.gauge(3000))
        reference = self.folder / ("reference-" + form + "".join(extra))
        reference.mkdir()
        code, message = run(reference, None)
        self.assertEqual(code, 0, message)
        whole = reference / ("run" + suffix)
        size = whole.stat().st_size
        for tenth in range(1, 10):
            limit = size * tenth // 10
            with self.subTest(limit=limit, size=size):
                folder = reference.with_name(reference.name + "-limit-%d" % tenth)
                folder.mkdir()
                code, message = run(folder, limit)
                self.assertGreaterEqual(code, 0, "ended by signal %d: %s" % (-code, message))
                if code == 0:
                    self.assertTrue(fx.same_output(form, folder / whole.name, whole))
                else:
                    self.assertEqual(code, failure_code, message)
                    self.assertIn("File too large", message)
                    # The NumPy writer's companion text is written whole before the rows, or not at all.
                    self.assertIn(self.outputs(folder), ([], ["run.txt"]))

    def test_vxconvert(self):
        for form, extra, suffix, failure_code in FORMATS:
            def run(folder, limit):
                done = subprocess.run([fx.VXCONVERT, "-q", "-f", form, *extra, "-O", str(folder),
                                       str(self.folder / "run.vx")], capture_output=True, timeout=60,
                                      preexec_fn=limited(limit) if limit else None)
                return done.returncode, done.stderr.decode(errors="replace")
            with self.subTest(format=form, options=extra):
                self.check_limits(form, extra, suffix, failure_code, run)

    def test_vxfile_convert(self):
        try:
            import vxfile  # noqa: F401
        except ImportError:
            self.skipTest("the vxfile module is not on PYTHONPATH")
        # vxfile.convert() takes no MAT version: it writes Level 5 only.
        for form, extra, suffix, failure_code in (f for f in FORMATS if not f[1]):
            def run(folder, limit):
                done = subprocess.run([sys.executable, "-c", PYTHON_CONVERT, form, str(self.folder / "run.vx"),
                                       str(folder)], capture_output=True, timeout=60,
                                      preexec_fn=limited(limit) if limit else None)
                if done.returncode != 0:
                    return done.returncode, done.stderr.decode(errors="replace")
                printed = done.stdout.decode(errors="replace")
                return (int(printed.split()[0]) if printed else 0), printed
            with self.subTest(format=form, options=extra):
                self.check_limits(form, extra, suffix, failure_code, run)


if __name__ == "__main__":
    unittest.main()
