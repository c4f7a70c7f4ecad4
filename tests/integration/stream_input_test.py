"""A recording read from a stream that cannot seek (standard input as "-", a process substitution's
/dev/fd/N, a FIFO) converts to the same bytes as the same recording read from its file, for every
version and for channels far apart, whose chunks the file leaves behind to read back later."""

import os
import pathlib
import subprocess
import threading
import unittest

import conversion_fixture as fx

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def skewed(version):
    """Channel 1's chunks are a thousand times channel 0's: megabytes of it arrive before channel
    0's records to pair them with."""
    recording = fx.gauge(150000, version=version, chunk_bytes=64)
    recording.extra = ["channel_chunk_bytes 1 65536"]
    return recording


def write_and_close(descriptor, data):
    with os.fdopen(descriptor, "wb") as end:
        try:
            end.write(data)
        except BrokenPipeError:
            pass  # vxconvert stopped reading: its exit status tells why


def write_fifo(path, data):
    # Opening the writing end waits for vxconvert to open the reading end.
    write_and_close(os.open(path, os.O_WRONLY), data)


class StreamInputTest(fx.ConversionCase):

    def run_from(self, source, data, args):
        """Runs vxconvert with `args` on the recording's bytes given as `source`; returns the
        finished process's status, standard output and standard error."""
        command = [fx.VXCONVERT] + [str(a) for a in args]
        feed = None
        stdin = subprocess.DEVNULL
        pass_fds = ()
        if source == "-":
            stdin = subprocess.PIPE
            command.append("-")
        elif source == "/dev/fd":
            reading, writing = os.pipe()
            pass_fds = (reading,)
            command.append("/dev/fd/%d" % reading)
            feed = threading.Thread(target=write_and_close, args=(writing, data))
        else:
            fifo = self.folder / "recording.fifo"
            os.mkfifo(fifo)
            command.append(fifo)
            feed = threading.Thread(target=write_fifo, args=(fifo, data))
        process = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, pass_fds=pass_fds)
        self.addCleanup(process.kill)
        if pass_fds:
            os.close(pass_fds[0])
        if feed:
            feed.start()
        out, err = process.communicate(data if source == "-" else None, timeout=60)
        if feed:
            feed.join(timeout=60)
        if source == "fifo":
            fifo.unlink()
        return process.returncode, out, err

    def recordings(self):
        """(name, path): the examples, one of each version, and recordings with channels far
        apart (version 4 is laid out as 3; the reader tests read version 1 that way)."""
        cases = [(p.name, p) for p in sorted(EXAMPLES.glob("*.vx"))]
        self.assertEqual(len(cases), 4)
        for version in ["2", "3"]:
            cases.append(("skewed v" + version, self.write(skewed(version), "skewed%s.vx" % version)))
        return cases

    def test_csv_from_a_stream_is_the_csv_from_the_file(self):
        for name, path in self.recordings():
            data = path.read_bytes()
            expected = self.convert("-q", "-o", "-", path).stdout
            self.assertGreater(len(expected), 0)
            for source in ["-", "/dev/fd", "fifo"]:
                with self.subTest(recording=name, source=source):
                    code, out, err = self.run_from(source, data, ["-q", "-o", "-"])
                    self.assertEqual((code, err), (0, b""))
                    self.assertTrue(out == expected, "%d bytes, %d expected" % (len(out), len(expected)))

    def test_binary_outputs_from_a_stream_are_those_from_the_file(self):
        path = self.write(skewed("3"), "skewed.vx")
        data = path.read_bytes()
        for form in ["npy", "hdf5", "mat"]:
            reference = self.folder / ("reference." + form)
            self.convert("-q", "-f", form, "-o", reference, path)
            for source in ["-", "/dev/fd", "fifo"]:
                with self.subTest(form=form, source=source):
                    made = self.folder / ("made." + form)
                    code, out, err = self.run_from(source, data, ["-q", "-f", form, "-o", made])
                    self.assertEqual((code, out, err), (0, b"", b""))
                    self.assertTrue(fx.same_output(form, made, reference))
                    made.unlink()

    def test_columns_are_picked_by_name_from_a_stream(self):
        path = EXAMPLES / "logger_v4.vx"
        data = path.read_bytes()
        expected = self.convert("-q", "--columns", "Absolute time,3", "-o", "-", path).stdout
        for source in ["-", "/dev/fd", "fifo"]:
            with self.subTest(source=source):
                code, out, err = self.run_from(source, data, ["-q", "--columns", "Absolute time,3", "-o", "-"])
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out, expected)
                code, out, err = self.run_from(source, data, ["-q", "--columns", "Nope", "-o", "-"])
                self.assertEqual((code, out), (66, b""))
                self.assertIn(b"66: unknown column 'Nope'", err)

    def test_standard_input_needs_an_output_name(self):
        done = self.convert("-q", "-", expect=64)
        self.assertIn(b"a recording from standard input (-) needs -o", done.stderr)


if __name__ == "__main__":
    unittest.main()
