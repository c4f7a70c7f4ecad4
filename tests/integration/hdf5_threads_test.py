"""HDF5 calls made one at a time: with VX_HDF5_SERIALISE=1, as with a library built without thread
safety, -j 2 says so and writes every HDF5 and MAT 7.3 output byte for byte as -j 1 does, but for
the times the library stamps on each object."""

import os

import numpy

import conversion_fixture as fx

NOTE = b"the HDF5 library is not thread-safe; its calls are made one at a time"
FORMATS = [
    ["-f", "hdf5"],
    ["-f", "hdf5", "--hdf5-compression", "4"],
    ["-f", "mat", "--mat-version", "7.3"],
    ["-f", "mat", "--mat-version", "7.3", "--row-count-limit", "30000"],
]


def only_times_differ(made, reference):
    """Whether two HDF5-based files of one length differ only in 4-byte fields: the times each
    object keeps and the checksums over them. A MAT file's text header, with its date, is left
    out."""
    a, b = made.read_bytes(), reference.read_bytes()
    if len(a) != len(b):
        return False
    start = 128 if a[:6] == b"MATLAB" else 0
    differ = numpy.frombuffer(a, numpy.uint8)[start:] != numpy.frombuffer(b, numpy.uint8)[start:]
    # Five differing bytes in a row are more than one field.
    return len(differ) < 5 or numpy.convolve(differ, numpy.ones(5, int), "valid").max() <= 4


def same_values(made, reference):
    import h5py
    with h5py.File(made, "r") as x, h5py.File(reference, "r") as y:
        name = "tarn/data" if isinstance(x["tarn"], h5py.Group) else "tarn"
        return x[name][()].tobytes() == y[name][()].tobytes()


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
        for k, options in enumerate(FORMATS):
            with self.subTest(" ".join(options)):
                reference = self.folder / ("reference%d" % k)
                made = self.folder / ("made%d" % k)
                plain = self.run_with(False, *options, "-j", "1", "-O", reference, recordings)
                serial = self.run_with(True, *options, "-j", "2", "-O", made, recordings)
                self.assertNotIn(NOTE, plain.stderr)
                self.assertIn(NOTE, serial.stderr)
                names = self.files(reference)
                self.assertEqual(len(names), 10 if "--row-count-limit" in options else 4)
                self.assertEqual(self.files(made), names)
                for name in names:
                    self.assertTrue(same_values(made / name, reference / name), name)
                    self.assertTrue(only_times_differ(made / name, reference / name), name)

    def test_no_note_where_nothing_runs_at_once(self):
        recording = self.write(fx.gauge(40))
        for options in (["-f", "hdf5", "-j", "1"], ["-f", "npy", "-j", "2"], ["-q", "-f", "hdf5", "-j", "2"]):
            with self.subTest(" ".join(options)):
                self.assertNotIn(NOTE, self.run_with(True, *options, recording, recording).stderr)


if __name__ == "__main__":
    fx.unittest.main()
