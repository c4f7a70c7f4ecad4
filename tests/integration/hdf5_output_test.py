"""HDF5 outputs of vxconvert read back with h5py: the chunked dataset "tarn" of compound rows, its
member names and values, and the three UTF-8 string attributes."""

import unittest

import h5py
import numpy

import conversion_fixture as fx


def named(count, columns, text, names):
    r = fx.ramp(count, columns=columns, text=text)
    r.names = names
    return r


# (case, recording, time stamp)
CASES = [
    ("nine columns", fx.gauge(40), fx.ACQUIRED),
    ("no rows: an empty dataset, not a row of zeros", fx.gauge(0), fx.ACQUIRED),
    ("several blocks of rows", fx.gauge(25000), fx.ACQUIRED),
    ("exactly one block", fx.gauge(10000), fx.ACQUIRED),
    ("version 1 recording", fx.supply_v1(15), fx.ACQUIRED),
    ("infinities, NaN and negative zero", fx.special(12), ""),
    ("non-ASCII header",
     named(6, 3, ["% Prüfstand: °C und µV", "% Acquired " + fx.ACQUIRED,
                  "% Zeit, Temperatur °C, Spannung µV"],
           ["Zeit", "Temperatur °C", "Spannung µV"]), fx.ACQUIRED),
    # Latin-1 bytes: each is one U+FFFD in the names and texts, and names alike once repaired
    # are still made distinct.
    ("header text that is not UTF-8",
     named(3, 3, ["% Pr\udcfcfstand", "% Acquired 14.03.2026 11\udcb020",
                  "% Zeit, Temperatur \udcb0C, Temperatur \udcb1C"],
           ["Zeit", "Temperatur \ufffdC", "Temperatur \ufffdC_"]), "14.03.2026 11\ufffd20"),
    ("duplicate names made unique", named(4, 3, ["% ch, ch, ch"], ["ch", "ch_", "ch__"]), ""),
    ("no header text", named(3, 2, [], ["unnamed", "unnamed_"]), ""),
]


def attribute_text(value):
    return value.decode("utf-8") if isinstance(value, bytes) else value


class Hdf5OutputTest(fx.ConversionCase):

    def check_attributes(self, dataset, expected):
        for name, value in expected:
            attribute = dataset.attrs.get_id(name)
            kind = attribute.get_type()
            self.assertIsInstance(kind, h5py.h5t.TypeStringID, name)
            self.assertTrue(kind.is_variable_str(), name)
            self.assertEqual(kind.get_cset(), h5py.h5t.CSET_UTF8, name)
            self.assertEqual(attribute.shape, (1,), name)
            stored = dataset.attrs[name]
            self.assertEqual([attribute_text(v) for v in numpy.ravel(stored)], [value], name)

    def test_dataset_members_values_and_attributes(self):
        for i, (case, recording, timestamp) in enumerate(CASES):
            with self.subTest(case):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "-f", "hdf5", path)
                self.assertEqual(self.files(path.parent), ["run.hdf5", "run.vx"])
                with h5py.File(path.with_suffix(".hdf5"), "r") as f:
                    self.assertEqual(list(f.keys()), ["tarn"])
                    dataset = f["tarn"]
                    self.assertEqual(dataset.shape, (len(recording.rows),))
                    self.assertEqual(dataset.maxshape, (None,))
                    self.assertEqual(dataset.chunks, (10000,))
                    self.assertIsNone(dataset.compression)
                    columns = len(recording.names)
                    self.assertEqual(dataset.dtype.names, tuple(recording.names))
                    self.assertEqual(dataset.dtype.itemsize, 8 * columns)
                    self.assertEqual([dataset.dtype.fields[n] for n in recording.names],
                                     [(numpy.dtype("<f8"), 8 * k) for k in range(columns)])
                    self.assertEqual(dataset[()].tobytes(), recording.row_array().tobytes())
                    comment = recording.header_text.encode("utf-8", "surrogateescape").decode(
                        "utf-8", "replace")
                    self.check_attributes(dataset, [("comment", comment),
                                                    ("timestamp", timestamp),
                                                    ("version", fx.VERSION)])


if __name__ == "__main__":
    unittest.main()
