"""Ctrl-C and SIGTERM at any moment of a vxconvert run: the run ends cancelled (12) or, when the
signal came too late, converted; never by the signal itself, and never with a final-named output
cut short. A FIFO recording that no one writes, or a FIFO output no one reads, gives way to the
first Ctrl-C."""

import os
import random
import signal
import subprocess
import time
import unittest

import conversion_fixture as fx

FORMATS = ["csv", "npy", "hdf5", "mat"]
CANCELLED = 12


class InterruptTest(fx.ConversionCase):

    def hold_signals_across_exec(self):
        """Blocks SIGINT and SIGTERM here, so that the children start with them blocked. The
        dynamic loader runs before any code of the program and no program can catch a signal
        then; held back, a signal sent in those moments reaches vxconvert once it unblocks them
        after installing its handlers."""
        held = signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
        self.addCleanup(signal.pthread_sigmask, signal.SIG_SETMASK, held)

    def test_a_thousand_random_interrupts_cancel_or_come_after_the_end(self):
        path = self.write(fx.gauge(300))
        reference = {}
        for form in FORMATS:
            reference[form] = self.folder / ("reference." + form)
            self.convert("-q", "-f", form, "-o", reference[form], path)
        self.hold_signals_across_exec()
        rng = random.Random(20261217)
        runs = 1000
        at_once = 8
        waiting = list(range(runs))
        running = []  # (run, process, signal, when to send it, output)
        outcomes = []  # (run, format, exit status, standard error, output)
        while waiting or running:
            while waiting and len(running) < at_once:
                run = waiting.pop()
                form = FORMATS[run % len(FORMATS)]
                output = self.folder / ("%d.%s" % (run, form))
                # Half the delays fall within the first milliseconds, where start-up happens.
                delay = rng.uniform(0, 0.008 if run % 2 else 0.05)
                process = subprocess.Popen(
                    [fx.VXCONVERT, "-q", "-f", form, "-o", str(output), str(path)],
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                sent = signal.SIGTERM if run % 10 == 0 else signal.SIGINT
                running.append((run, process, sent, time.monotonic() + delay, output))
            still = []
            for run, process, sent, when, output in running:
                if when is not None and time.monotonic() >= when:
                    process.send_signal(sent)
                    when = None
                if when is None and process.poll() is not None:
                    outcomes.append((run, FORMATS[run % len(FORMATS)], process.returncode,
                                     process.stderr.read(), output))
                    process.stderr.close()
                else:
                    still.append((run, process, sent, when, output))
            running = still
            time.sleep(0.0005)

        cancelled = 0
        for run, form, code, err, output in outcomes:
            with self.subTest(run=run, format=form):
                self.assertIn(code, (0, CANCELLED), err)
                if code == CANCELLED:
                    cancelled += 1
                    self.assertEqual(err.splitlines(),
                                     [("vxconvert: %s: 12: Cancelled" % path).encode()])
                    self.assertFalse(output.exists())
                else:
                    self.assertEqual(err, b"")
                    self.assertTrue(fx.same_output(form, output, reference[form]))
        self.assertEqual(len(outcomes), runs)
        # Signals that land during the run cancel it (how many the run outlives depends on the
        # build and the load).
        self.assertGreater(cancelled, runs // 100)

    def test_a_fifo_at_either_end_gives_way_to_the_first_signal(self):
        waiting = self.folder / "waiting.vx"
        os.mkfifo(waiting)
        unread = self.folder / "unread.csv"
        os.mkfifo(unread)
        path = self.write(fx.gauge(3))
        # (arguments, signal, the recording cancelled): a recording no one writes, an output no
        # one reads
        cases = [
            (["-q", waiting], signal.SIGINT, waiting),
            (["-q", "-f", "hdf5", "-O", self.folder / "out", waiting], signal.SIGINT, waiting),
            (["-q", "--columns", "1", waiting], signal.SIGINT, waiting),
            (["--info", waiting], signal.SIGINT, waiting),
            (["-q", waiting], signal.SIGTERM, waiting),
            (["-q", path, waiting], signal.SIGINT, waiting),
            (["-q", "-o", unread, path], signal.SIGINT, path),
        ]
        for args, sent, cancelled in cases:
            with self.subTest(args=args, signal=sent):
                process = subprocess.Popen([fx.VXCONVERT] + [str(a) for a in args],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(process.kill)
                time.sleep(0.3)
                self.assertIsNone(process.poll(), "vxconvert did not wait for the other end")
                process.send_signal(sent)
                out, err = process.communicate(timeout=10)
                self.assertEqual(process.returncode, CANCELLED, err)
                self.assertEqual(err.splitlines(),
                                 [("vxconvert: %s: 12: Cancelled" % cancelled).encode()])
                self.assertEqual(out, b"")
        self.assertEqual(self.files(), ["run.csv", "run.vx", "unread.csv", "waiting.vx"])

    def test_a_fifo_whose_writer_comes_late_ends_as_one_whose_writer_was_first(self):
        fifo = self.folder / "late.vx"
        os.mkfifo(fifo)
        source = self.write(fx.gauge(30))  # fits the pipe: the writer is gone at once
        for args in [["-q"], ["-q", "-f", "npy"], ["--info"]]:
            with self.subTest(args=args):
                endings = []
                for writer_first in [True, False]:
                    command = [fx.VXCONVERT] + args + [str(fifo)]
                    writer = None
                    if writer_first:
                        writer = subprocess.Popen(["dd", "bs=1M", "if=%s" % source, "of=%s" % fifo],
                                                  stderr=subprocess.DEVNULL)
                        time.sleep(0.1)
                    process = subprocess.Popen(command, stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE)
                    self.addCleanup(process.kill)
                    if not writer_first:
                        time.sleep(0.3)
                        writer = subprocess.Popen(["dd", "bs=1M", "if=%s" % source, "of=%s" % fifo],
                                                  stderr=subprocess.DEVNULL)
                    out, err = process.communicate(timeout=20)
                    writer.wait(timeout=20)
                    endings.append((process.returncode, out, err))
                self.assertEqual(endings[0][0], 0, endings[0][2])
                self.assertEqual(endings[1], endings[0])


if __name__ == "__main__":
    unittest.main()
