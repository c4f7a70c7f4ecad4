"""MAT 7.3 outputs of vxconvert (-f mat --mat-version 7.3) read back by the readers MATLAB users
have beside MATLAB: matio's matdump, Octave's load, hdf5storage and h5py; h5dump for the attribute
types. The values are compared bit for bit with the .npy output of the same recording, for the
recordings of the Level 5 tests, every example recording, and recordings split by a limit."""

import os
import pathlib
import re
import subprocess
import unittest

import h5py
import hdf5storage
import numpy

import conversion_fixture as fx
from mat_output_test import CASES, FIELDS

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def h5_text(dataset):
    """A MATLAB character array as h5py reads it: 16-bit units, or the empty form."""
    if dataset.attrs.get("MATLAB_empty", 0):
        return ""
    return dataset[()].ravel().astype("<u2").tobytes().decode("utf-16-le")


class Mat73OutputTest(fx.ConversionCase):

    def convert_both(self, path, *limits):
        """The recording as a MAT 7.3 file (or files) and as .npy files, with the same limits."""
        self.convert("-q", "-f", "mat", "--mat-version", "7.3", *limits, path)
        self.convert("-q", "-f", "npy", *limits, path)

    def npy_rows(self, folder, stem):
        names = sorted(folder.glob(stem + "*.npy"), key=numbered)
        return [fx.binary_rows(name, "npy") for name in names]

    def mat_files(self, folder, stem):
        return sorted(folder.glob(stem + "*.mat"), key=numbered)

    def assert_h5py_reads(self, mat, rows, header_text, legend, timestamp):
        with h5py.File(mat, "r") as f:
            self.assertEqual(list(f.keys()), ["#refs#", "tarn"] if legend else ["tarn"])
            tarn = f["tarn"]
            self.assertEqual(tarn.attrs["MATLAB_class"], b"struct")
            self.assertEqual([bytes(name).decode() for name in tarn.attrs["MATLAB_fields"]],
                             list(FIELDS))
            data = tarn["data"]
            self.assertEqual(data.attrs["MATLAB_class"], b"double")
            if rows.size:
                self.assertEqual(data.dtype, numpy.dtype("<f8"))
                # Stored column after column: HDF5 lists the dimensions the other way round.
                self.assertEqual(data.shape, (rows.shape[1], rows.shape[0]))
                self.assertEqual(data[()].T.tobytes(), numpy.ascontiguousarray(rows).tobytes())
            else:
                self.assertEqual(data.attrs["MATLAB_empty"], 1)
                self.assertEqual(list(data[()]), list(rows.shape))
            self.assertEqual(h5_text(tarn["comment"]), header_text)
            legend_set = tarn["legend"]
            self.assertEqual(legend_set.attrs["MATLAB_class"], b"cell")
            self.assertEqual(legend_set.shape, (len(legend), 1))
            self.assertEqual([h5_text(f[ref]) for ref in legend_set[()].ravel()], legend)
            self.assertEqual(h5_text(tarn["version"]), fx.VERSION)
            self.assertEqual(h5_text(tarn["timestamp"]), timestamp)

    def assert_hdf5storage_reads(self, mat, rows, header_text, legend, timestamp):
        # A struct is a group without dimensions: hdf5storage gives a 1 x 1 struct as one record.
        tarn = hdf5storage.loadmat(str(mat))["tarn"]
        self.assertEqual(tarn.shape, (1,))
        self.assertEqual(tarn.dtype.names, FIELDS)
        record = tarn[0]
        data = record["data"]
        if rows.size:
            self.assertEqual(data.shape, rows.shape)
            self.assertEqual(numpy.ascontiguousarray(data, dtype="<f8").tobytes(),
                             numpy.ascontiguousarray(rows).tobytes())
        else:
            # hdf5storage takes the dimensions of an empty array in HDF5's order, matio and
            # MATLAB in MATLAB's: it gives columns x 0.
            self.assertEqual(data.shape, rows.shape[::-1])
        self.assertEqual(chars(record["comment"]), header_text)
        self.assertEqual([chars(entry) for entry in record["legend"].ravel()], legend)
        self.assertEqual(chars(record["version"]), fx.VERSION)
        self.assertEqual(chars(record["timestamp"]), timestamp)

    def test_struct_read_by_h5py_and_hdf5storage_as_the_npy_values(self):
        for i, (case, recording, legend, timestamp) in enumerate(CASES):
            with self.subTest(case):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert_both(path)
                self.assertEqual(self.files(path.parent), ["run.mat", "run.npy", "run.txt", "run.vx"])
                [rows] = self.npy_rows(path.parent, "run")
                mat = path.with_suffix(".mat")
                self.assert_h5py_reads(mat, rows, recording.header_text, legend, timestamp)
                self.assert_hdf5storage_reads(mat, rows, recording.header_text, legend, timestamp)

    def test_every_example_whole_and_split_reads_as_its_npy(self):
        for example in sorted(EXAMPLES.glob("*.vx")):
            for split in ([], ["--row-count-limit", "7"]):
                with self.subTest(example.name, split=split):
                    folder = self.folder / example.stem / str(len(split))
                    folder.mkdir(parents=True)
                    path = folder / example.name
                    path.write_bytes(example.read_bytes())
                    self.convert_both(path, *split)
                    expected = self.npy_rows(folder, example.stem)
                    mats = self.mat_files(folder, example.stem)
                    self.assertEqual(len(mats), len(expected))
                    if split:
                        self.assertGreater(len(mats), 1)
                    for mat, rows in zip(mats, expected):
                        tarn = hdf5storage.loadmat(str(mat))["tarn"][0]
                        self.assertEqual(numpy.ascontiguousarray(tarn["data"], dtype="<f8").tobytes(),
                                         numpy.ascontiguousarray(rows).tobytes())
                        # matdump prints six significant digits.
                        printed = matdump_data(mat)
                        self.assertEqual(printed.shape, rows.shape)
                        numpy.testing.assert_allclose(printed, rows, rtol=5e-6)

    def test_rows_of_many_blocks_and_compression(self):
        # Enough rows for several blocks of the writer, and a last block cut short.
        recording = fx.ramp(300007, columns=2)
        for level in ("0", "6"):
            with self.subTest(level=level):
                path = self.write(recording, "%s/run.vx" % level)
                self.convert("-q", "-f", "mat", "--mat-version", "7.3", "--hdf5-compression", level, path)
                self.convert("-q", "-f", "npy", path)
                [rows] = self.npy_rows(path.parent, "run")
                with h5py.File(path.with_suffix(".mat"), "r") as f:
                    data = f["tarn/data"]
                    self.assertEqual(data.compression, "gzip" if level != "0" else None)
                    self.assertEqual(data.shuffle, level != "0")
                    self.assertEqual(data[()].T.tobytes(), numpy.ascontiguousarray(rows).tobytes())

    def test_matlab_header_in_the_user_block(self):
        path = self.write(fx.gauge(3))
        self.convert("-q", "-f", "mat", "--mat-version", "7.3", path)
        head = path.with_suffix(".mat").read_bytes()[:512]
        text = head[:116].decode("ascii")
        self.assertRegex(text, r"^MATLAB 7\.3 MAT-file, Platform: GLNXA64, Created on: "
                               r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ \d]\d "
                               r"\d\d:\d\d:\d\d \d{4} HDF5 schema 1\.00 \. *$")
        self.assertEqual(head[116:128], b"\0" * 8 + b"\x00\x02IM")
        self.assertEqual(head[128:], b"\0" * 384)
        # The HDF5 superblock, version 0 for older MATLAB releases, right after the user block.
        self.assertEqual(path.with_suffix(".mat").read_bytes()[512:521], b"\x89HDF\r\n\x1a\n\x00")

    def test_class_attributes_are_null_terminated_strings_of_the_texts_length(self):
        path = self.write(fx.gauge(3))
        self.convert("-q", "-f", "mat", "--mat-version", "7.3", path)
        dump = subprocess.run(["h5dump", "-A", str(path.with_suffix(".mat"))],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        classes = re.findall(r'ATTRIBUTE "MATLAB_class" \{\s*DATATYPE\s+H5T_STRING \{\s*'
                             r'STRSIZE (\d+);\s*STRPAD (\w+);\s*CSET (\w+);\s*CTYPE \w+;\s*\}\s*'
                             r'DATASPACE\s+SCALAR\s*DATA \{\s*\(0\): "(\w+)"', dump.stdout)
        self.assertEqual(sorted(set(classes)), [
            ("4", "H5T_STR_NULLTERM", "H5T_CSET_ASCII", "cell"),
            ("4", "H5T_STR_NULLTERM", "H5T_CSET_ASCII", "char"),
            ("6", "H5T_STR_NULLTERM", "H5T_CSET_ASCII", "double"),
            ("6", "H5T_STR_NULLTERM", "H5T_CSET_ASCII", "struct"),
        ])
        self.assertRegex(dump.stdout, r'ATTRIBUTE "MATLAB_fields" \{\s*DATATYPE\s+H5T_VLEN \{\s*'
                                      r'H5T_STRING \{\s*STRSIZE 1;')
        self.assertRegex(dump.stdout, r'ATTRIBUTE "MATLAB_int_decode" \{\s*DATATYPE\s+H5T_STD_I32LE'
                                      r'\s*DATASPACE\s+SCALAR\s*DATA \{\s*\(0\): 2')

    def test_octave_loads_the_struct(self):
        legend = ["Zeit", "Temperatur °C", "Spannung µV"]
        recording = fx.ramp(5, 3, ["% Prüfstand 4 — °C und µV", "% Acquired " + fx.ACQUIRED,
                                   "% " + ", ".join(legend)])
        path = self.write(recording)
        self.convert_both(path)
        [rows] = self.npy_rows(path.parent, "run")
        script = """
            load("run.mat");
            fid = fopen("values", "w"); fwrite(fid, tarn.data, "double"); fclose(fid);
            % Octave takes the texts as their 16-bit units.
            texts = {tarn.comment, tarn.version, tarn.timestamp};
            fid = fopen("texts", "w");
            for k = 1:numel(texts)
              fwrite(fid, native2unicode(typecast(texts{k}(:)', "uint8"), "UTF-16LE"));
              fwrite(fid, char(30));
            end
            fclose(fid);
            printf("%d x %d\\n", size(tarn.data));
        """
        done = octave(script, self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines()[-1], b"5 x 3")
        # fwrite takes the matrix column after column.
        self.assertEqual((self.folder / "values").read_bytes(),
                         numpy.asfortranarray(rows).tobytes(order="F"))
        texts = (self.folder / "texts").read_bytes().decode("utf-8").split("\x1e")
        self.assertEqual(texts, [recording.header_text, fx.VERSION, fx.ACQUIRED, ""])


def numbered(path):
    """run.mat, run-1.mat, run-2.mat ... in the order of their numbers."""
    found = re.search(r"-(\d+)\.\w+$", path.name)
    return int(found.group(1)) if found else 0


def chars(value):
    """A character array as hdf5storage gives it: a string, or an array of them."""
    if isinstance(value, str):
        return value
    return "".join(numpy.asarray(value).ravel().tolist())


def matdump_data(mat):
    """tarn.data as matdump prints it: one line per row."""
    done = subprocess.run(["matdump", "-d", str(mat), "tarn.data"], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0 and not done.stderr, done.stderr
    return numpy.array([[float(v) for v in line.split()] for line in done.stdout.splitlines()])


def octave(script, folder):
    return subprocess.run(["octave-cli", "--no-gui", "-q", "--norc", "--eval", script], cwd=folder,
                          capture_output=True, timeout=120,
                          env=dict(os.environ, HOME=str(folder)))


if __name__ == "__main__":
    unittest.main()
