"""CSV outputs of vxconvert compared byte for byte with the text the recording must give."""

import unittest

import conversion_fixture as fx


def non_ascii_header():
    r = fx.gauge(5)
    r.text = ["% Prüfstand 3: Temperatur in °C, Spannung in µV", "% Acquired " + fx.ACQUIRED,
              "% " + ", ".join(r.names)]
    return r


# (case, recording, extra arguments). Each row converts one recording and expects the header text
# followed by one line per row, columns joined by ", " and ended by CR LF.
CASES = [
    ("version 3, nine formats", fx.gauge(40), ["-f", "csv"]),
    ("version 4 reads as version 3", fx.gauge(40, version="4"), ["-f", "csv"]),
    ("version 1 with channel constants", fx.supply_v1(30), []),
    ("records split across 3-byte chunks", fx.gauge(12, chunk_bytes=3), ["--format", "csv"]),
    ("one column", fx.ramp(6, columns=1, text=["% Time only"]), []),
    ("no data records", fx.gauge(0), []),
    ("no header text", fx.ramp(7), []),
    ("non-ASCII header text kept as UTF-8", non_ascii_header(), []),
]


class CsvOutputTest(fx.ConversionCase):

    def test_output_is_header_text_then_formatted_rows(self):
        for i, (case, recording, args) in enumerate(CASES):
            with self.subTest(case):
                folder = self.folder / str(i)
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", *args, path)
                self.assertEqual(self.files(folder), ["run.csv", "run.vx"])
                self.assertEqual((folder / "run.csv").read_bytes(), recording.csv_text())

    def test_explicit_output_name_is_used_exactly_and_replaces_an_older_file(self):
        recording = fx.gauge(8)
        path = self.write(recording)
        target = self.folder / "out" / "gauge.csv"
        target.parent.mkdir()
        target.write_bytes(b"an older, longer file that must not survive\r\n" * 50)
        self.convert("-q", "-o", target, path)
        self.assertEqual(target.read_bytes(), recording.csv_text())
        self.assertEqual(self.files(target.parent), ["gauge.csv"])
        self.assertEqual(self.files(), ["out/gauge.csv", "run.vx"])


if __name__ == "__main__":
    unittest.main()
