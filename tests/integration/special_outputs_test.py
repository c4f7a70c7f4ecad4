"""Outputs whose names are taken by something other than a regular file: -o follows a symbolic
link and writes CSV straight into a FIFO, character device or socket; a name beside a recording
that is taken by anything but a regular file fails that recording and is left as it was."""

import os
import socket
import stat
import threading

import conversion_fixture as fx


class Drain(threading.Thread):
    """Reads everything written into a FIFO or a Unix socket, as a program at its other end would."""

    def __init__(self, path, kind):
        super().__init__(daemon=True)
        self.received = b""
        self.listener = None
        if kind == "socket":
            self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.listener.bind(str(path))
            self.listener.listen(1)
        else:
            os.mkfifo(path)
        self.path = path
        self.start()

    def run(self):
        if self.listener:
            connection, _ = self.listener.accept()
            with connection:
                while chunk := connection.recv(65536):
                    self.received += chunk
            self.listener.close()
        else:
            with open(self.path, "rb") as fifo:
                self.received = fifo.read()

    def result(self):
        self.join(timeout=60)
        self.assert_done()
        return self.received

    def assert_done(self):
        if self.is_alive():
            raise AssertionError("the reader at %s never saw the end of the output" % self.path)


def make_socket(path):
    """A socket file, left behind when the socket is closed."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as bound:
        bound.bind(str(path))


def kind_of(path):
    return stat.S_IFMT(os.lstat(path).st_mode)


class SpecialOutputTest(fx.ConversionCase):

    def test_streams_take_the_csv_as_standard_output_would(self):
        recording = fx.gauge(25)
        path = self.write(recording)
        # (kind, vxconvert arguments, records written)
        cases = [
            ("fifo", [], range(25)),
            ("socket", [], range(25)),
            ("fifo", ["-f", "csv", "--slice", "3:9:2"], range(3, 9, 2)),
        ]
        for i, (kind, args, rows) in enumerate(cases):
            with self.subTest(kind=kind, args=args):
                target = self.folder / ("%s-%d" % (kind, i))
                reader = Drain(target, kind)
                done = self.convert(*args, "-o", target, path)
                self.assertEqual(reader.result(),
                                 recording.csv_text([recording.rows[r] for r in rows]))
                # The notes keep out of the stream, as with "-o -".
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.decode().splitlines()[-1:],
                                 ["%s: converted, %d rows -> %s" % (path, len(rows), target)])
                self.assertEqual(kind_of(target),
                                 stat.S_IFSOCK if kind == "socket" else stat.S_IFIFO)
                self.assertEqual([n for n in self.files() if "-temp-" in n], [])

    def test_a_link_is_followed_and_stays(self):
        recording = fx.gauge(6)
        path = self.write(recording)
        (self.folder / "data").mkdir()
        (self.folder / "data" / "real.csv").write_bytes(b"older\r\n")
        os.symlink("data/real.csv", self.folder / "out.csv")
        os.symlink("data/later.csv", self.folder / "dangling.csv")
        for link, target in [("out.csv", "data/real.csv"), ("dangling.csv", "data/later.csv")]:
            with self.subTest(link):
                self.convert("-q", "-o", self.folder / link, path)
                self.assertTrue(os.path.islink(self.folder / link))
                self.assertEqual((self.folder / target).read_bytes(), recording.csv_text())
        # A split output is numbered beside the link's target, where its temporary files were.
        self.convert("-q", "--row-count-limit", "4", "-o", self.folder / "out.csv", path)
        self.assertEqual((self.folder / "data" / "real-1.csv").read_bytes(),
                         recording.csv_text(recording.rows[:4]))
        self.assertEqual((self.folder / "data" / "real-2.csv").read_bytes(),
                         recording.csv_text(recording.rows[4:]))

    def test_a_character_device_is_written_into(self):
        path = self.write(fx.gauge(6))
        device = self.folder / "null"
        try:
            # The numbers of /dev/null, but a node of the test's own folder.
            os.mknod(device, 0o600 | stat.S_IFCHR, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("making a device node needs root")
        self.convert("-q", "-o", device, path)
        self.assertEqual(kind_of(device), stat.S_IFCHR)
        self.assertEqual(self.files(), ["null", "run.vx"])

    def test_what_cannot_take_the_output_is_a_command_line_error(self):
        path = self.write(fx.gauge(3))
        os.mkfifo(self.folder / "pipe")
        (self.folder / "folder").mkdir()
        # (-o name, further arguments, message after "vxconvert: ")
        cases = [
            ("pipe", ["-f", "mat"], "is a FIFO: only CSV without limits can be written into it"),
            ("pipe", ["--row-count-limit", "5"],
             "is a FIFO: only CSV without limits can be written into it"),
            ("folder", [], "is a folder"),
        ]
        for name, args, message in cases:
            with self.subTest(name=name, args=args):
                target = self.folder / name
                done = self.convert("-o", target, *args, path, expect=64)
                self.assertEqual(done.stderr.splitlines()[0],
                                 ("vxconvert: the output '%s' %s" % (target, message)).encode())
                self.assertEqual(self.files(), ["pipe", "run.vx"])
        self.assertEqual(kind_of(self.folder / "pipe"), stat.S_IFIFO)

    def test_a_name_beside_the_recording_is_replaced_only_when_a_regular_file(self):
        recording = fx.gauge(4)
        # (kind, makes the thing at a path)
        cases = [
            ("a FIFO", os.mkfifo),
            ("a folder", os.mkdir),
            ("a symbolic link", lambda p: os.symlink("elsewhere.csv", p)),
            ("a socket", make_socket),
        ]
        for i, (kind, make) in enumerate(cases):
            with self.subTest(kind):
                first = self.write(recording, "%d/a.vx" % i)
                second = self.write(recording, "%d/b.vx" % i)
                taken = first.with_suffix(".csv")
                make(taken)
                before = os.lstat(taken)
                done = self.convert("-q", first, second, expect=3)
                self.assertEqual(
                    done.stderr.splitlines(),
                    [("vxconvert: %s: 3: Not replacing %s: it is %s, not a regular file"
                      % (first, taken, kind)).encode()])
                after = os.lstat(taken)
                self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))
                # The next recording still converts.
                self.assertEqual(second.with_suffix(".csv").read_bytes(), recording.csv_text())


if __name__ == "__main__":
    import unittest
    unittest.main()
