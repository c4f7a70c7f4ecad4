"""CSV dialects, time ranges and ISO times of vxconvert, read back with pandas and Python's csv
module, the values compared with the .npy of the same recording."""

import csv
import datetime
import unittest

import h5py
import numpy
import pandas

import conversion_fixture as fx

# (case, vxconvert arguments, delimiter, line end). Each file starts with one line of names.
DIALECTS = [
    ("commas", [], ",", b"\r\n"),
    ("semicolons", ["--csv-delimiter", ";"], ";", b"\r\n"),
    ("tabs and LF", ["--csv-delimiter", "tab", "--line-ending", "lf"], "\t", b"\n"),
    ("commas and LF", ["--csv-delimiter", ",", "--line-ending", "lf"], ",", b"\n"),
]


def repeated_names():
    return fx.ramp(9, columns=4, text=["% Run 3", "% Time, Load, Load, Load"])


class CsvDialectsTest(fx.ConversionCase):

    def setUp(self):
        super().setUp()
        self.recordings = {"gauge": fx.gauge(40), "repeated names": repeated_names()}

    def convert_to(self, folder_name, recording_name, *args):
        folder = self.folder / folder_name
        folder.mkdir(exist_ok=True)
        path = self.write(self.recordings[recording_name], recording_name.replace(" ", "_") + ".vx")
        self.convert("-q", "-O", folder, *args, path)
        return folder / (recording_name.replace(" ", "_") + "." + ("npy" if "npy" in args else "csv"))

    def expected(self, recording_name):
        """The .npy's names, and its values as each column's format prints them."""
        rows = numpy.load(self.convert_to("npy", recording_name, "-f", "npy"))
        formats = self.recordings[recording_name].formats or \
            ["%.6f", "%.4f", "%.0f", "%.10e", "%+.3e", "%.2f", "%.6g", "%.0f", "%.3f"]
        values = [[float(f % v) for f, v in zip(formats, row)] for row in rows.tolist()]
        return list(rows.dtype.names), values

    def test_every_dialect_reads_with_nothing_but_its_delimiter(self):
        for recording_name in self.recordings:
            names, values = self.expected(recording_name)
            for case, args, delimiter, line_end in DIALECTS:
                with self.subTest(recording=recording_name, dialect=case):
                    path = self.convert_to(case, recording_name, "--csv-header", "names", *args)
                    data = path.read_bytes()
                    self.assertEqual(data.count(line_end), len(values) + 1)
                    if line_end == b"\n":
                        self.assertNotIn(b"\r", data)
                    frame = pandas.read_csv(path) if delimiter == "," else pandas.read_csv(path, sep=delimiter)
                    self.assertEqual(list(frame.columns), names)
                    self.assertEqual(frame.to_numpy().tolist(), values)
                    with open(path, newline="", encoding="utf-8") as text:
                        read = list(csv.reader(text, delimiter=delimiter))
                    self.assertEqual(read[0], names)
                    self.assertEqual([[float(v) for v in row] for row in read[1:]], values)

    def test_a_decimal_comma_reads_back_with_semicolons(self):
        # Long enough that its 16-bit columns are written from tables of their values' texts.
        self.recordings["gauge of tables"] = fx.gauge(70000)
        for recording_name in self.recordings:
            names, values = self.expected(recording_name)
            with self.subTest(recording=recording_name):
                path = self.convert_to("comma", recording_name, "--csv-header", "names", "--csv-delimiter", ";",
                                       "--decimal-comma")
                self.assertNotIn(b".", path.read_bytes().split(b"\r\n", 1)[1])
                frame = pandas.read_csv(path, sep=";", decimal=",")
                self.assertEqual(list(frame.columns), names)
                self.assertEqual(frame.to_numpy().tolist(), values)

    def test_the_defaults_spelled_out_write_the_same_bytes(self):
        recording = self.recordings["gauge"]
        default = self.convert_to("default", "gauge").read_bytes()
        spelled = self.convert_to("spelled", "gauge", "--csv-header", "verbatim", "--csv-delimiter", ",",
                                  "--line-ending", "crlf", "--time-format", "seconds").read_bytes()
        self.assertEqual(default, recording.csv_text())
        self.assertEqual(spelled, default)

    def test_no_header_and_lf_verbatim_header(self):
        recording = self.recordings["gauge"]
        bare = self.convert_to("bare", "gauge", "--csv-header", "none").read_bytes()
        self.assertEqual(bare, recording.csv_text()[len(recording.header_text.encode()):])
        lf = self.convert_to("lf", "gauge", "--line-ending", "lf").read_bytes()
        self.assertEqual(lf, recording.csv_text().replace(b"\r\n", b"\n"))

    def test_iso_times_are_the_npy_seconds_in_utc(self):
        recording = self.recordings["gauge"]
        rows = numpy.load(self.convert_to("npy", "gauge", "-f", "npy"))
        path = self.convert_to("iso", "gauge", "--csv-header", "names", "--time-format", "iso")
        frame = pandas.read_csv(path)
        start = datetime.datetime.fromtimestamp(recording.start_time, datetime.timezone.utc)
        # t (%.6f) counts from the start; T (%.3f) is absolute.
        for column, decimals, base in [("Time", 6, start), ("Clock", 3, datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc))]:
            texts = frame[column].tolist()
            self.assertTrue(all(t.endswith("Z") and len(t.split(".")[1]) == decimals + 1 for t in texts), texts[:3])
            parsed = pandas.to_datetime(frame[column], utc=True)
            seconds = [(p - pandas.Timestamp(base)).total_seconds() for p in parsed]
            numpy.testing.assert_allclose(seconds, rows[column], rtol=0, atol=0.6 * 10.0 ** -decimals)
        # The other columns keep their numbers.
        self.assertEqual(frame["Pressure"].tolist(), [float("%.4f" % v) for v in rows["Pressure"]])

    def test_binary_formats_gain_the_start(self):
        recording = self.recordings["gauge"]
        start = datetime.datetime.fromtimestamp(recording.start_time, datetime.timezone.utc)
        iso = start.strftime("%Y-%m-%dT%H:%M:%SZ")
        hdf5 = self.convert_to("hdf5", "gauge", "-f", "hdf5", "--time-format", "iso").with_suffix(".hdf5")
        with h5py.File(hdf5, "r") as file:
            self.assertEqual(file["tarn"].attrs["start"], iso)
            self.assertEqual(file["tarn"]["Clock"].tolist(), [r[8] for r in recording.rows])
        npy = self.convert_to("npy-iso", "gauge", "-f", "npy", "--time-format", "iso")
        self.assertTrue(npy.with_suffix(".txt").read_text().endswith("# start: " + iso + "\n"))
        parquet = self.convert_to("parquet", "gauge", "-f", "parquet", "--time-format", "iso").with_suffix(".parquet")
        self.assertIn(b"start", parquet.read_bytes()[-2000:])
        self.assertIn(iso.encode(), parquet.read_bytes()[-2000:])
        # Without the option, none of them names it.
        plain = self.convert_to("hdf5-plain", "gauge", "-f", "hdf5").with_suffix(".hdf5")
        with h5py.File(plain, "r") as file:
            self.assertNotIn("start", file["tarn"].attrs)

    def test_time_ranges_write_what_the_slice_of_their_rows_writes(self):
        # gauge: row i at t = 0.125 + 0.002 i, T = 1773487200 + t (2026-03-14T11:20:00Z + t).
        cases = [
            ("seconds", "0.129:0.135", "2:5"),
            ("open start", ":0.13", "0:3"),
            ("open stop", "0.2:", "38:"),
            ("empty", "0.14:0.13", "0:0"),
            ("past the end", "5:", "40:"),
            ("ISO with Z", "2026-03-14T11:20:00.129Z:2026-03-14T11:20:00.135Z", "2:5"),
            ("ISO with offsets", "2026-03-14T12:20:00.129+01:00:2026-03-14T06:20:00.135-0500", "2:5"),
        ]
        path = self.write(self.recordings["gauge"])
        for case, time_range, rows in cases:
            with self.subTest(case):
                by_time = self.folder / "time.csv"
                by_rows = self.folder / "rows.csv"
                self.convert("-q", "-o", by_time, "--time-range", time_range, path)
                self.convert("-q", "-o", by_rows, "--slice", rows, path)
                self.assertEqual(by_time.read_bytes(), by_rows.read_bytes())

    def test_refusals(self):
        no_time = fx.ramp(5)
        no_time.output = "{ch0[0]:.2f}"
        path = self.write(no_time, "no_time.vx")
        done = self.convert("-q", "--time-range", "1:2", path, expect=10)
        self.assertIn(b"No time column", done.stderr)
        gauge = self.write(self.recordings["gauge"])
        for args in [["--decimal-comma"], ["--csv-delimiter", ",", "--decimal-comma"], ["-f", "npy", "--csv-header", "names"],
                     ["--time-range", "1:2:3"], ["--csv-delimiter", "|"]]:
            with self.subTest(args):
                self.convert(*args, gauge, expect=64)


if __name__ == "__main__":
    unittest.main()
