"""vxconvert -j beyond the open-file limit: 1100 recordings converted 1024 at a time into HDF5,
each holding files open, under the usual soft limit of 1024 open files. Every recording converts:
vxconvert raises the soft limit to the hard one, and lowers -j to what the limit carries, saying so
once unless -q."""

import re
import resource
import shutil
import subprocess
import unittest

import h5py
import numpy

import conversion_fixture as fx

RECORDINGS = 1100


class WorkerLimitTest(fx.ConversionCase):

    def test_more_jobs_than_open_files_allow_still_convert_every_recording(self):
        recording = fx.gauge(40)
        first = self.write(recording, "in/r0000.vx")
        for k in range(1, RECORDINGS):
            shutil.copyfile(first, self.folder / "in" / ("r%04d.vx" % k))
        reference = self.folder / "reference.hdf5"
        self.convert("-q", "-f", "hdf5", "-o", reference, first)
        with h5py.File(reference, "r") as f:
            expected = {name: f[name][()] for name in f}
        _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        lowered = re.compile(rb"^vxconvert: -j 1024 lowered to (\d+): the open-file limit is "
                             rb"1024, 8 files per recording$")
        # (case, soft and hard limit on open files, recordings, arguments, -j lowered to); more
        # recordings than the lowered count are enough to show the lowering.
        cases = [
            ("soft limit raised to the hard one", (1024, hard), RECORDINGS, ["-q"], None),
            ("hard limit too", (1024, 1024), 200, [], (1024 - 64) // 8),
            ("hard limit too, quiet", (1024, 1024), 200, ["-q"], None),
        ]
        for case, limits, count, args, workers in cases:
            with self.subTest(case):
                out = self.folder / "out"
                paths = [str(self.folder / "in" / ("r%04d.vx" % k)) for k in range(count)]
                done = subprocess.run(
                    [fx.VXCONVERT, "-j", "1024", "-f", "hdf5", "-O", str(out)] + args + paths,
                    capture_output=True, timeout=300,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, limits))
                self.assertEqual(done.returncode, 0, done.stderr[-2000:])
                if workers is None:
                    self.assertEqual(done.stderr, b"")
                else:
                    notes = [lowered.match(line) for line in done.stderr.splitlines()]
                    self.assertEqual([int(n.group(1)) for n in notes if n], [workers])
                outputs = sorted(p.name for p in out.iterdir())
                self.assertEqual(outputs, ["r%04d.hdf5" % k for k in range(count)])
                for name in outputs:
                    with h5py.File(out / name, "r") as f:
                        self.assertEqual(sorted(f), sorted(expected))
                        for member, rows in expected.items():
                            self.assertTrue(numpy.array_equal(f[member][()], rows), name)
                shutil.rmtree(out)


if __name__ == "__main__":
    unittest.main()
