"""Rows of every width, from one column to the widest an output specification can name, converted
to every format, to a file and to standard output: each output holds the values of the .npy output
of the same recording, or the recording is refused with its code and reason. The rows are long
enough for the CSV writer to hand whole blocks to its second thread and to make its value tables,
so both its ways of writing a value are taken at every width."""

import base64
import subprocess
import unittest

import h5py
import numpy

import conversion_fixture as fx
from parquet_output_test import READERS, read_parquet

# Values the CSV writer formats at once, shared by its two threads: a block of rows holds this
# many values.
CSV_BLOCK_VALUES = 1 << 17
RECORD = "<u4:p4:u8:f64"
PROCESSING = "*1:*0.5:*1"
COMMENT = "% Acquired " + fx.ACQUIRED + "\r\n"
# A version-3 header says its length in 16 bits: its fixed fields take 34 bytes, and each of its
# four strings (record, processing and output specifications, comment) a 16-bit length and its text.
LONGEST_SPEC = 65535 - 34 - 4 * 2 - len(RECORD) - len(PROCESSING) - len(COMMENT)
# Each item is as short as an item can be, "{t}", with no comma between items.
WIDEST = LONGEST_SPEC // 3

WIDTHS = [1, 2, 255, 256, 257, 300, 1000, 4000, 16383, WIDEST]

# The columns cycle through a field of 16 values and one of 256 (each printed from a table once
# the column has taken as many rows), a double, the time and the record number (printed by the
# formatter); where the specification runs short of room, the time and the number alone.
LONG_ITEMS = [("{ch0[0]}", "%.10e"), ("{ch0[1]:.2f}", "%.2f"), ("{ch0[2]:+.6e}", "%+.6e"),
              ("{t}", "%.10e"), ("{n:.0f}", "%.0f")]
SHORT_ITEMS = [("{t}", "%.10e"), ("{n}", "%.10e")]


def wide_recording(width, rows):
    """One channel of a 4-bit, an 8-bit and a 64-bit float field, in `width` columns."""
    items = []
    used = 0
    for i in range(width):
        item = LONG_ITEMS[i % len(LONG_ITEMS)]
        if used + len(item[0]) + 3 * (width - i - 1) > LONGEST_SPEC:
            item = SHORT_ITEMS[i % len(SHORT_ITEMS)]
        items.append(item)
        used += len(item[0])
    raw = [(i % 16, (i * 7) % 256, i * 1.375e-3 - 40.0) for i in range(rows)]
    time_step = 0.001
    values = {"{ch0[0]}": lambda i: float(raw[i][0]), "{ch0[1]:.2f}": lambda i: raw[i][1] * 0.5,
              "{ch0[2]:+.6e}": lambda i: raw[i][2], "{t}": lambda i: time_step * i,
              "{n:.0f}": lambda i: float(i + 1), "{n}": lambda i: float(i + 1)}
    return fx.Recording(
        record=RECORD,
        channels=[(0, 0.0, PROCESSING)],
        output="".join(spec for spec, _ in items),
        text=[COMMENT[:-2]],
        data=[(0, a, 0, b, repr(c)) for a, b, c in raw],
        time_step=time_step,
        chunk_bytes=4096,
        formats=[form for _, form in items],
        rows=[tuple(values[spec](i) for spec, _ in items) for i in range(rows)],
    )


def rows_for(width):
    """Two blocks of the CSV writer and a few rows more, and at least enough rows for a table of
    the 4-bit field (the 8-bit one has its table up to a few hundred columns)."""
    return max(2 * max(1, CSV_BLOCK_VALUES // width) + 3, 20)


def csv_lines(formats, matrix):
    return "".join(", ".join(f % v for f, v in zip(formats, row)) + "\r\n" for row in matrix.tolist())


def npy_rows(path):
    # A header that names thousands of fields is past what NumPy loads without being told.
    table = numpy.load(path, max_header_size=1 << 24)
    return numpy.column_stack([table[name] for name in table.dtype.names])


def mat73_rows(path):
    with h5py.File(path, "r") as f:
        return f["tarn"]["data"][()].T


class OutputWidthsTest(fx.ConversionCase):

    def check_width(self, width):
        recording = wide_recording(width, rows_for(width))
        path = self.write(recording)
        self.convert("-q", "-f", "npy", path)
        reference = npy_rows(path.with_suffix(".npy"))
        # The recording's own values, so that a fault common to every writer shows too.
        self.assertEqual(reference.tobytes(), recording.value_matrix().tobytes())
        header = recording.header_text

        # CSV: whole, to standard output, and split by a size limit, which writes the rows of the
        # last file one at a time as they near the limit.
        self.convert("-q", "-f", "csv", path)
        text = path.with_suffix(".csv").read_bytes().decode()
        self.assertEqual(text, header + csv_lines(recording.formats, reference))
        streamed = self.convert("-q", "-f", "csv", "-o", "-", path)
        self.assertEqual(streamed.stdout.decode(), text)
        split = self.folder / "split"
        split.mkdir()
        self.convert("-q", "-f", "csv", "-O", split, "--file-size-limit", len(text) // 5, path)
        parts = sorted(split.glob("*.csv"), key=lambda p: int(p.stem.rsplit("-", 1)[1]))
        self.assertGreater(len(parts), 1)
        self.assertEqual("".join(p.read_bytes().decode()[len(header):] for p in parts), text[len(header):])

        self.convert("-q", "-f", "mat", path)
        self.assertEqual(fx.binary_rows(path.with_suffix(".mat"), "mat").tobytes(), reference.tobytes())
        mat73 = self.folder / "mat73"
        self.convert("-q", "-f", "mat", "--mat-version", "7.3", "-O", mat73, path)
        self.assertEqual(numpy.ascontiguousarray(mat73_rows(mat73 / "run.mat")).tobytes(), reference.tobytes())

        hdf5 = subprocess.run([fx.VXCONVERT, "-q", "-f", "hdf5", str(path)], capture_output=True, timeout=60)
        if hdf5.returncode == 0:
            self.assertEqual(fx.binary_rows(path.with_suffix(".hdf5"), "hdf5").tobytes(), reference.tobytes())
        else:
            # A row type wider than an object header can describe is refused before any file.
            self.assertEqual(hdf5.returncode, 3, hdf5.stderr)
            self.assertIn(b"HDF5: a row of %d columns cannot be stored" % width, hdf5.stderr)
            self.assertFalse(path.with_suffix(".hdf5").exists())
            self.assertGreaterEqual(width, 1000)

        if (READERS / "node_modules").is_dir():
            self.convert("-q", "-f", "parquet", path)
            found = read_parquet(path.with_suffix(".parquet"))
            for reader in ("hyparquet", "duckdb"):
                columns = [numpy.frombuffer(base64.b64decode(c), "<f8") for c in found[reader]["values"]]
                self.assertEqual(numpy.column_stack(columns).tobytes(), reference.tobytes(), reader)

    def test_every_width_in_every_format(self):
        for width in WIDTHS:
            with self.subTest(width=width):
                self.check_width(width)
                for made in self.folder.iterdir():
                    subprocess.run(["rm", "-rf", str(made)], check=True)


if __name__ == "__main__":
    unittest.main()
