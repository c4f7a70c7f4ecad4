"""Outputs far larger than the writers' blocks, checked value for value against the NumPy
reference conversion in bench/ (an independent decoder of the synthetic layout): every block
handed to the writing thread, and files that end inside a block, must hold the recorded rows."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

import numpy

import conversion_fixture as fx

REFERENCE = pathlib.Path(__file__).resolve().parents[2] / "bench" / "numpy_convert.py"
ROWS = 300000


class LargeOutputs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder_handle = tempfile.TemporaryDirectory()
        cls.folder = pathlib.Path(cls.folder_handle.name)
        cls.recording = cls.folder / "large.vx"
        fx.synth_recording(cls.recording, ROWS)
        reference = cls.folder / "reference.npy"
        done = subprocess.run([sys.executable, str(REFERENCE), str(cls.recording), str(reference)],
                              capture_output=True)
        assert done.returncode == 0, done.stderr
        cls.expected = fx.binary_rows(reference, "npy")

    @classmethod
    def tearDownClass(cls):
        cls.folder_handle.cleanup()

    def test_every_row_arrives_bit_for_bit(self):
        self.assertEqual(self.expected.shape, (ROWS, 9))
        # (format, limit arguments, rows per file); 70001 and 100003 end files inside a block.
        cases = [(form, [], [ROWS]) for form in ("npy", "hdf5", "mat")] + [
            ("npy", ["--row-count-limit", "70001"], [70001] * 4 + [ROWS - 4 * 70001]),
            ("hdf5", ["--row-count-limit", "100003"], [100003] * 2 + [ROWS - 2 * 100003]),
            ("mat", ["--row-count-limit", "100003"], [100003] * 2 + [ROWS - 2 * 100003]),
        ]
        for i, (form, limits, counts) in enumerate(cases):
            with self.subTest(format=form, limits=limits):
                out = self.folder / str(i)
                out.mkdir()
                done = subprocess.run([fx.VXCONVERT, "-q", "-f", form, "--max-output-files", "0"] + limits +
                                      ["-o", str(out / ("large." + form)), str(self.recording)],
                                      capture_output=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                files = sorted(out.glob("large*." + form))
                parts = [fx.binary_rows(path, form) for path in files]
                self.assertEqual([len(p) for p in parts], counts)
                got = numpy.concatenate(parts)
                # Bit for bit: the same doubles, not merely close ones.
                self.assertTrue(numpy.array_equal(got.view(numpy.uint64), self.expected.view(numpy.uint64)))


if __name__ == "__main__":
    unittest.main()
