"""Two conversions of one recording to one output at the same moment, as two terminals or a
parallel run over a folder holding run.vx and run.VX make them: whichever claims the output first
writes it whole, the other is refused with code 3 naming that file, and no run reports success for
an output it does not hold whole."""

import pathlib
import random
import subprocess
import tempfile
import time
import unittest

import conversion_fixture as fx

ROWS = 200000
ROUNDS = 12


def rows_of(path, form):
    """What an output holds, comparable with ==: the text, or the bytes of its doubles."""
    return path.read_bytes() if form == "csv" else fx.binary_rows(path, form).tobytes()


class OutputRace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder_handle = tempfile.TemporaryDirectory()
        cls.folder = pathlib.Path(cls.folder_handle.name)
        cls.recording = cls.folder / "run.vx"
        fx.synth_recording(cls.recording, ROWS)

    @classmethod
    def tearDownClass(cls):
        cls.folder_handle.cleanup()

    def convert(self, form, output):
        return subprocess.Popen([fx.VXCONVERT, "-q", "-f", form, "-o", str(output), str(self.recording)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_the_second_run_is_refused_and_the_first_output_is_whole(self):
        chance = random.Random(20261217)
        for form in ("csv", "npy", "mat", "hdf5"):
            with self.subTest(form=form), tempfile.TemporaryDirectory() as scratch:
                scratch = pathlib.Path(scratch)
                alone = scratch / ("alone." + form)
                started = time.monotonic()
                single = self.convert(form, alone)
                self.assertEqual(single.communicate()[1], b"")
                self.assertEqual(single.returncode, 0)
                duration = time.monotonic() - started
                expected = rows_of(alone, form)
                refused = 0
                for round_number in range(ROUNDS):
                    output = scratch / ("raced-%d.%s" % (round_number, form))
                    first = self.convert(form, output)
                    # Half the rounds start the two together, so that they surely meet on a loaded
                    # machine; the others spread the second up to after the first has finished.
                    time.sleep(chance.uniform(0, (0.1 if round_number % 2 == 0 else 1.2) * duration))
                    second = self.convert(form, output)
                    results = []
                    for run in (first, second):
                        message = run.communicate()[1].decode()
                        results.append((run.returncode, message))
                    for code, message in results:
                        self.assertIn(code, (0, 3), message)
                        if code == 3:
                            refused += 1
                            temporary = "raced-%d-temp-1.%s" % (round_number, form)
                            self.assertIn(temporary + " is being written by another conversion", message)
                    self.assertIn(0, [code for code, _ in results], results)
                    self.assertEqual(rows_of(output, form), expected, "round %d" % round_number)
                    self.assertFalse(list(scratch.glob("*-temp-*")), "round %d" % round_number)
                # Without a single refusal the runs never met and nothing was shown.
                self.assertGreater(refused, 0, "%d rounds, none refused" % ROUNDS)


if __name__ == "__main__":
    unittest.main()
