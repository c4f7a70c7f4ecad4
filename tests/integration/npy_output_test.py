"""NumPy outputs of vxconvert read back with numpy.load: field names, shape, values bit for bit,
the padded header block, and the companion text file of header comments."""

import struct
import unittest

import numpy

import conversion_fixture as fx


def header_block(data):
    """(major version, size of the header block, dictionary text) of an .npy file's bytes."""
    if data[:6] != b"\x93NUMPY":
        raise AssertionError("no .npy magic: %r" % data[:6])
    major = data[6]
    if major == 1:
        (length,) = struct.unpack_from("<H", data, 8)
        start = 10
    else:
        (length,) = struct.unpack_from("<I", data, 8)
        start = 12
    return major, start + length, data[start:start + length]


def comment_text(recording):
    lines = [line for line in recording.header_text.replace("\r", "\n").split("\n") if line]
    return "".join("# " + line + "\n" for line in lines)


def named(count, columns, text, names):
    r = fx.ramp(count, columns=columns, text=text)
    r.names = names
    return r


# (case, recording, expected format version). Version 3 carries a UTF-8 dictionary; the others
# are ASCII.
CASES = [
    ("nine columns", fx.gauge(40), 1),
    ("no rows", fx.gauge(0), 1),
    ("version 1 recording", fx.supply_v1(12), 1),
    ("infinities, NaN and negative zero", fx.special(12), 1),
    ("non-ASCII names", named(5, 3, ["% Zeit, Temperatur °C, Spannung µV"],
                              ["Zeit", "Temperatur °C", "Spannung µV"]), 3),
    ("quote and backslash in names", named(5, 3, ["% it's, back\\slash, say \"hi\""],
                                           ["it's", "back\\slash", "say \"hi\""]), 1),
    ("duplicate names made unique", named(4, 3, ["% ch, ch, ch"], ["ch", "ch_", "ch__"]), 1),
    ("too few names padded", named(4, 4, ["% Time, Level"],
                                   ["Time", "Level", "unnamed", "unnamed_"]), 1),
    ("last line with as many fields as columns",
     named(3, 2, ["% a, b, c", "% Acquired " + fx.ACQUIRED, "# x,y", "// notes"], ["x", "y"]), 1),
    ("no header text", named(3, 2, [], ["unnamed", "unnamed_"]), 1),
]


class NpyOutputTest(fx.ConversionCase):

    def check_npy(self, path, recording, version):
        data = path.read_bytes()
        major, block, dictionary = header_block(data)
        self.assertEqual((major, data[7]), (version, 0))
        self.assertEqual(block % 16, 0, "header block of %d bytes" % block)
        self.assertEqual(data[block - 1:block], b"\n")
        self.assertEqual(dictionary.rstrip(b" \n")[-1:], b"}")
        self.assertEqual(len(data), block + 8 * len(recording.names) * len(recording.rows))

        # NumPy refuses headers over 10000 bytes unless told they are trusted.
        array = numpy.load(path, max_header_size=max(10000, block))
        expected = recording.row_array()
        self.assertEqual(array.dtype.names, tuple(recording.names))
        self.assertEqual(array.dtype, expected.dtype)
        self.assertEqual(array.shape, (len(recording.rows),))
        self.assertEqual(array.tobytes(), expected.tobytes())

    def test_array_names_values_and_header_block(self):
        for i, (case, recording, version) in enumerate(CASES):
            with self.subTest(case):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "-f", "npy", path)
                self.assertEqual(self.files(path.parent), ["run.npy", "run.txt", "run.vx"])
                self.check_npy(path.with_suffix(".npy"), recording, version)
                self.assertEqual(path.with_suffix(".txt").read_text(encoding="utf-8"),
                                 comment_text(recording))

    def test_header_block_beyond_16_bit_length_uses_format_2(self):
        # Short names and outputs keep the recording's own header within its 16-bit length.
        columns = 5000
        names = ["%04d" % i for i in range(columns)]
        recording = fx.ramp(3, columns=1, text=["% " + ", ".join(names)])
        recording.output = ",".join(["{t}"] * columns)
        recording.formats = ["%.10e"] * columns
        recording.names = names
        recording.rows = [(0.5 * i,) * columns for i in range(3)]
        path = self.write(recording)
        self.convert("-q", "-f", "npy", path)
        self.check_npy(path.with_suffix(".npy"), recording, 2)

    def test_existing_companion_text_is_kept(self):
        recording = fx.gauge(6)
        path = self.write(recording)
        companion = path.with_suffix(".txt")
        companion.write_bytes(b"notes of my own\n")
        self.convert("-q", "-f", "npy", path)
        self.assertEqual(companion.read_bytes(), b"notes of my own\n")
        self.check_npy(path.with_suffix(".npy"), recording, 1)


if __name__ == "__main__":
    unittest.main()
