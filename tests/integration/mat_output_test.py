"""MATLAB outputs of vxconvert read back with scipy.io.loadmat: the struct "tarn" with its five
fields, the r x c data matrix bit for bit, the legend, the version and the time stamp; and texts
that are not pure ASCII read alike in Octave."""

import subprocess
import unittest

import numpy
import scipy.io

import conversion_fixture as fx

FIELDS = ("comment", "data", "legend", "version", "timestamp")


def text(chars):
    # Read with chars_as_strings=False, a character array is an array of single characters, so an
    # empty text needs no special case.
    return "".join(numpy.asarray(chars).ravel().tolist())


def ramp(count, columns, lines):
    return fx.ramp(count, columns=columns, text=lines)


# (case, recording, legend, time stamp). Legend entries are the header's fields, not made
# unique, padded with "?".
CASES = [
    ("nine columns", fx.gauge(40), fx.GAUGE_NAMES, fx.ACQUIRED),
    ("no rows", fx.gauge(0), fx.GAUGE_NAMES, fx.ACQUIRED),
    ("version 1 recording", fx.supply_v1(20),
     ["Time", "Voltage", "Current", "Temperature", "Status"], fx.ACQUIRED),
    ("infinities, NaN and negative zero", fx.special(12), ["Time", "Ratio", "Mirror", "Root"], ""),
    ("non-ASCII header",
     ramp(6, 3, ["% Prüfstand: °C und µV", "% Acquired " + fx.ACQUIRED,
                 "% Zeit, Temperatur °C, Spannung µV"]),
     ["Zeit", "Temperatur °C", "Spannung µV"], fx.ACQUIRED),
    ("duplicate names kept", ramp(4, 3, ["% ch, ch, ch"]), ["ch", "ch", "ch"], ""),
    ("too few names padded", ramp(4, 4, ["% Time, Level"]), ["Time", "Level", "?", "?"], ""),
    ("acquired line first has no stamp",
     ramp(3, 2, ["% Acquired " + fx.ACQUIRED, "% a, b"]), ["a", "b"], ""),
    ("stamp trimmed", ramp(3, 2, ["% run", "% Acquired \t 2026-03-14 \t", "% a, b"]),
     ["a", "b"], "2026-03-14"),
    ("no header text", ramp(3, 2, []), ["?", "?"], ""),
]


class MatOutputTest(fx.ConversionCase):

    def test_struct_fields_data_and_legend(self):
        for i, (case, recording, legend, timestamp) in enumerate(CASES):
            with self.subTest(case):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "-f", "mat", path)
                self.assertEqual(self.files(path.parent), ["run.mat", "run.vx"])
                contents = scipy.io.loadmat(path.with_suffix(".mat"), chars_as_strings=False)
                self.assertEqual(sorted(k for k in contents if not k.startswith("__")), ["tarn"])
                tarn = contents["tarn"]
                self.assertEqual(tarn.shape, (1, 1))
                self.assertEqual(tarn.dtype.names, FIELDS)
                record = tarn[0, 0]
                self.assertEqual(text(record["comment"]), recording.header_text)
                data = record["data"]
                self.assertEqual(data.dtype, numpy.dtype("<f8"))
                self.assertEqual(data.shape, (len(recording.rows), len(recording.formats)))
                self.assertEqual(numpy.ascontiguousarray(data).tobytes(),
                                 recording.value_matrix().tobytes())
                self.assertEqual(record["legend"].shape, (1, len(legend)))
                self.assertEqual([text(e) for e in record["legend"].ravel()], legend)
                self.assertEqual(text(record["version"]), fx.VERSION)
                self.assertEqual(text(record["timestamp"]), timestamp)

    def test_file_header_carries_first_96_bytes_of_header_text(self):
        cases = [
            ("short", ["% a, b"]),
            ("longer than 96 bytes", ["% " + "long header line " * 8, "% a, b"]),
            ("exactly 96 bytes", ["%" + "x" * 93]),
        ]
        for i, (case, lines) in enumerate(cases):
            with self.subTest(case):
                recording = fx.ramp(2, text=lines)
                path = self.write(recording, "%d/run.vx" % i)
                self.convert("-q", "-f", "mat", path)
                head = path.with_suffix(".mat").read_bytes()[:128]
                self.assertEqual(head[:20], b"MATLAB 5.0 MAT-file\n")
                self.assertEqual(head[20:116],
                                 recording.header_text.encode()[:96].ljust(96, b"\0"))
                self.assertEqual(head[116:128], b"\0" * 8 + b"\x00\x01IM")

    def test_non_ascii_texts_read_alike_in_octave_and_scipy(self):
        legend = ["Zeit — s", "Temperatur °C", "Spannung µV"]
        # The first line holds a character beyond U+FFFF, which takes the comment to UTF-32.
        recording = ramp(5, 3, ["% Prüfstand 4 — °C und µV \U0001D11E",
                                "% Acquired " + fx.ACQUIRED, "% " + ", ".join(legend)])
        path = self.write(recording)
        self.convert("-q", "-f", "mat", path)
        expected = [recording.header_text] + legend + [fx.VERSION, fx.ACQUIRED]

        tarn = scipy.io.loadmat(path.with_suffix(".mat"), simplify_cells=True)["tarn"]
        self.assertEqual([tarn["comment"]] + list(tarn["legend"]) +
                         [tarn["version"], tarn["timestamp"]], expected)

        # Octave keeps text as UTF-8 bytes; each text is written out as it holds it, ended by
        # an ASCII record separator.
        script = """
            load("run.mat");
            texts = [{tarn.comment}, tarn.legend, {tarn.version, tarn.timestamp}];
            fid = fopen("texts", "w");
            for k = 1:numel(texts)
              fwrite(fid, texts{k});
              fwrite(fid, char(30));
            end
            fclose(fid);
            printf("%d x %d\\n", size(tarn.data));
        """
        done = subprocess.run(["octave-cli", "--norc", "--quiet", "--no-window-system",
                               "--eval", script],
                              cwd=self.folder, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, b"5 x 3\n")
        texts = (self.folder / "texts").read_bytes().decode("utf-8").split("\x1e")
        self.assertEqual(texts, expected + [""])


if __name__ == "__main__":
    unittest.main()
