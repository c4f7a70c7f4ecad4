"""HDF5 calls made one at a time: with VX_HDF5_SERIALISE=1, as with a library built without thread
safety, -j 2 says so and writes every HDF5 and MAT 7.3 output byte for byte as -j 1 does."""

import os
import shutil

import conversion_fixture as fx

NOTE = b"the HDF5 library is not thread-safe; its calls are made one at a time"
# The format's options, and the output's extension.
FORMATS = [
    (["-f", "hdf5"], ".hdf5"),
    (["-f", "hdf5", "--hdf5-compression", "4"], ".hdf5"),
    (["-f", "mat", "--mat-version", "7.3"], ".mat"),
    (["-f", "mat", "--mat-version", "7.3", "--row-count-limit", "30000"], ".mat"),
]


class Hdf5ThreadsTest(fx.ConversionCase):

    def run_with(self, serialise, *args):
        environment = dict(os.environ)
        environment.pop("VX_HDF5_SERIALISE", None)
        if serialise:
            environment["VX_HDF5_SERIALISE"] = "1"
        done = fx.subprocess.run([fx.VXCONVERT] + [str(a) for a in args], capture_output=True,
                                 env=environment, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def test_serialised_calls_write_the_same_files(self):
        recordings = self.folder / "in"
        recordings.mkdir()
        for k in range(4):
            fx.synth_recording(recordings / ("r%d.vx" % k), 50000 + 7000 * k, seed=k + 1)
        for options, extension in FORMATS:
            with self.subTest(" ".join(options)):
                reference = self.folder / "reference"
                made = self.folder / "made"
                plain = self.run_with(False, *options, "-j", "1", "-O", reference, recordings)
                serial = self.run_with(True, *options, "-j", "2", "-O", made, recordings)
                self.assertNotIn(NOTE, plain.stderr)
                self.assertIn(NOTE, serial.stderr)
                names = self.files(reference)
                self.assertEqual(len([n for n in names if n.endswith(extension)]),
                                 10 if "--row-count-limit" in options else 4)
                self.assertEqual(self.files(made), names)
                for name in names:
                    self.assertTrue(fx.same_output(extension[1:], made / name, reference / name), name)
                    a, b = (made / name).read_bytes(), (reference / name).read_bytes()
                    self.assertEqual(len(a), len(b), name)
                    # The dataset's object header keeps when it was made, with its checksum.
                    self.assertLessEqual(sum(x != y for x, y in zip(a, b)), 0 if extension == ".mat" else 24, name)
                shutil.rmtree(reference)
                shutil.rmtree(made)

    def test_no_note_where_nothing_runs_at_once(self):
        recording = self.write(fx.gauge(40))
        for options in (["-f", "hdf5", "-j", "1"], ["-f", "npy", "-j", "2"], ["-q", "-f", "hdf5", "-j", "2"]):
            with self.subTest(" ".join(options)):
                self.assertNotIn(NOTE, self.run_with(True, *options, recording, recording).stderr)


if __name__ == "__main__":
    fx.unittest.main()
