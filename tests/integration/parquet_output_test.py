"""Parquet outputs of vxconvert read back with DuckDB and hyparquet, the Node packages that
scripts/bootstrap installs into the build: the values bit for bit against the .npy of the same
recording, the column names, the row counts and row groups, the footer's key-value metadata and
the column chunk statistics, with and without compression, whole and split."""

import json
import os
import pathlib
import random
import struct
import subprocess
import unittest

import numpy

import conversion_fixture as fx

READERS = pathlib.Path(os.environ.get("VX_PARQUET_READERS", "/nonexistent"))
GROUP_BYTES = 8 << 20


def read_parquet(path):
    """What DuckDB and hyparquet find in the file, as read_parquet.mjs prints it."""
    done = subprocess.run(["node", str(READERS / "read_parquet.mjs"), str(path)], capture_output=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return json.loads(done.stdout)


def column_bytes(encoded):
    import base64
    return base64.b64decode(encoded)


def double_bits(value):
    return struct.pack("<d", value).hex()


def all_nan_and_zero(count):
    """A time base of zero steps, a column of NaN only and one of negative zero only."""
    return fx.Recording(
        record="<s8:s8",
        channels=[(0, 0.0, "s0:*-1")],
        output="{t},{ch0[0]},{ch0[1]}",
        text=["% Time, Root, Zero"],
        data=[(0, -1, 0)] * count,
        time_step=0.0,
        formats=["%.10e"] * 3,
        names=["Time", "Root", "Zero"],
        rows=[],
    )


class ParquetOutputTest(fx.ConversionCase):

    def setUp(self):
        if not (READERS / "node_modules").is_dir():
            self.skipTest("the Parquet readers are not installed in %s: scripts/bootstrap installs "
                          "them with npm, which needs the network once" % READERS)
        super().setUp()

    def expected_metadata(self, recording_path, header_text):
        info = json.loads(self.convert("--info", "--json", recording_path).stdout)
        base = info["time_base"]
        stamp = ""
        for line in header_text.split("\r\n"):
            if line.startswith("% Acquired "):
                stamp = line[len("% Acquired "):].strip()
        return {
            "comment": header_text,
            "timestamp": stamp,
            "time_step": base["step"],
            "start_time": base["start"],
            "time_offset": base["offset"],
            "version": info["converter_version"],
        }

    def check_metadata(self, found, expected):
        for reader in ("hyparquet", "duckdb"):
            pairs = dict(found[reader]["key_value_metadata"])
            self.assertEqual(sorted(pairs), sorted(expected), reader)
            for key in ("comment", "timestamp", "version"):
                self.assertEqual(pairs[key], expected[key], (reader, key))
            self.assertEqual(float(pairs["time_step"]), expected["time_step"], reader)
            self.assertEqual(int(pairs["start_time"]), expected["start_time"], reader)
            self.assertEqual(float(pairs["time_offset"]), expected["time_offset"], reader)

    def check_values(self, found, table):
        """Names, types, row counts and every value's bits, from both readers, against the rows of
        the .npy (a structured array)."""
        names = list(table.dtype.names)
        h, d = found["hyparquet"], found["duckdb"]
        self.assertEqual(h["names"], names)
        self.assertEqual(d["names"], names)
        self.assertEqual(d["types"], ["DOUBLE"] * len(names))
        self.assertEqual(h["num_rows"], len(table))
        self.assertEqual(d["rows"], len(table))
        self.assertEqual(h["schema"][0]["num_children"], len(names))
        for element in h["schema"][1:]:
            self.assertEqual((element["type"], element["repetition_type"]), ("DOUBLE", "REQUIRED"))
        for k, name in enumerate(names):
            expected = numpy.ascontiguousarray(table[name], dtype="<f8").tobytes()
            self.assertEqual(column_bytes(h["values"][k]), expected, ("hyparquet", name))
            self.assertEqual(column_bytes(d["values"][k]), expected, ("duckdb", name))

    def check_groups(self, found, table, compression):
        """Row groups of the largest size that fits; each chunk's codec, and its statistics as the
        readers must take them: over the values that are not NaN, zeros signed outwards."""
        names = list(table.dtype.names)
        groups = found["hyparquet"]["row_groups"]
        capacity = max(1, GROUP_BYTES // (8 * len(names)))
        self.assertEqual([g["num_rows"] for g in groups],
                         [min(capacity, len(table) - at) for at in range(0, len(table), capacity)])
        at, codecs = 0, set()
        for group in groups:
            rows = table[at:at + group["num_rows"]]
            at += group["num_rows"]
            self.assertEqual([c["path_in_schema"] for c in group["columns"]], [[n] for n in names])
            for name, chunk in zip(names, group["columns"]):
                values = rows[name]
                codecs.add(chunk["codec"])
                self.assertEqual((chunk["type"], chunk["encodings"], chunk["num_values"]),
                                 ("DOUBLE", ["PLAIN"], len(values)), name)
                # zstd is kept only where it shrinks the chunk.
                shrunk = chunk["total_compressed_size"] < chunk["total_uncompressed_size"]
                self.assertEqual(shrunk, chunk["codec"] == "ZSTD", name)
                self.assertEqual(chunk["null_count"], 0, name)
                self.assertEqual((chunk["legacy_min"], chunk["legacy_max"]), (None, None), name)
                numbers = values[~numpy.isnan(values)]
                if len(numbers) == 0:
                    self.assertEqual((chunk["min_value"], chunk["max_value"]), (None, None), name)
                    continue
                low, high = numbers.min(), numbers.max()
                self.assertEqual(chunk["min_value"], double_bits(-0.0 if low == 0 else low), name)
                self.assertEqual(chunk["max_value"], double_bits(0.0 if high == 0 else high), name)
        self.assertLessEqual(codecs, {"ZSTD", "UNCOMPRESSED"} if compression == "zstd" else {"UNCOMPRESSED"})
        return codecs

    def convert_both(self, path, *args):
        self.convert("-q", "-f", "npy", *args, path)
        self.convert("-q", "-f", "parquet", *args, path)

    def test_random_recordings_of_every_version(self):
        # (version, compression, channels, records): the widest with more rows than a group holds.
        cases = [
            ("1", "zstd", 8, 130000), ("1", "none", 3, 30000),
            ("2", "zstd", 5, 40000), ("2", "none", 8, 70000),
            ("3", "zstd", 2, 60000), ("3", "none", 6, 25000),
            ("4", "zstd", 4, 50000), ("4", "none", 1, 80000),
        ]
        seeds = random.Random(26)
        for version, compression, channels, records in cases:
            seed = seeds.randrange(1, 1 << 30)
            with self.subTest(version=version, compression=compression, seed=seed):
                folder = self.folder / ("v%s-%s" % (version, compression))
                folder.mkdir()
                path = folder / "run.vx"
                fx.synth_recording(path, records, channels=channels, chunk_bytes=60000, version=version,
                                   seed=seed)
                self.convert("-q", "-f", "npy", path)
                self.convert("-q", "-f", "parquet", "--parquet-compression", compression, path)
                table = numpy.load(folder / "run.npy")
                found = read_parquet(folder / "run.parquet")
                self.check_values(found, table)
                codecs = self.check_groups(found, table, compression)
                if compression == "zstd":
                    self.assertIn("ZSTD", codecs)
                header = "".join(line[2:] + "\r\n" for line in
                                 (folder / "run.txt").read_text(encoding="utf-8").splitlines())
                self.check_metadata(found, self.expected_metadata(path, header))

    def test_described_recordings(self):
        cases = [
            ("nine columns of mixed formats", fx.gauge(40)),
            ("no rows: no row groups", fx.gauge(0)),
            ("version 1 recording", fx.supply_v1(15)),
            ("infinities, NaN and negative zero", fx.special(12)),
            ("a column of NaN only, and one of negative zero only", all_nan_and_zero(5)),
            ("non-ASCII names", fx.ramp(6, columns=3, text=["% Prüfstand", "% Zeit, Temperatur °C, Spannung µV"])),
            ("duplicate names made unique", fx.ramp(4, columns=3, text=["% ch, ch, ch"])),
            ("no header text", fx.ramp(3, columns=2)),
        ]
        for i, (case, recording) in enumerate(cases):
            with self.subTest(case):
                path = self.write(recording, "%d/run.vx" % i)
                self.convert_both(path)
                self.assertEqual(self.files(path.parent), ["run.npy", "run.parquet", "run.txt", "run.vx"])
                table = numpy.load(path.with_suffix(".npy"))
                found = read_parquet(path.with_suffix(".parquet"))
                self.check_values(found, table)
                self.check_groups(found, table, "zstd")
                self.check_metadata(found, self.expected_metadata(path, recording.header_text))

    def test_split_outputs_hold_the_rows_of_the_whole(self):
        path = self.folder / "run.vx"
        fx.synth_recording(path, 50000, channels=3, version="4", seed=7)
        self.convert("-q", "-f", "npy", "-o", self.folder / "whole.npy", path)
        whole = numpy.load(self.folder / "whole.npy")
        row_bytes = 8 * len(whole.dtype.names)
        limits = [
            ("row count", ["--row-count-limit", "15000"]),
            ("file size", ["--file-size-limit", "300k"]),
        ]
        for case, limit in limits:
            rows_per_file = {}
            for compression in ("zstd", "none"):
                with self.subTest(case, compression=compression):
                    folder = self.folder / ("%s-%s" % (case.replace(" ", "-"), compression))
                    folder.mkdir()
                    self.convert("-q", "-f", "parquet", "--parquet-compression", compression, *limit,
                                 "-o", folder / "part.parquet", path)
                    parts = sorted(folder.glob("part-*.parquet"))
                    self.assertGreater(len(parts), 2)
                    counts, at = [], 0
                    for part in parts:
                        found = read_parquet(part)
                        rows = found["duckdb"]["rows"]
                        self.check_values(found, whole[at:at + rows])
                        self.check_groups(found, whole[at:at + rows], compression)
                        counts.append(rows)
                        at += rows
                        if case == "file size":
                            # Up to the row that reaches the limit, besides the footer.
                            data = part.read_bytes()
                            footer = struct.unpack_from("<I", data, len(data) - 8)[0] + 8
                            self.assertLessEqual(len(data) - footer, 300 * 1024 + row_bytes + 29 * len(whole.dtype.names))
                    self.assertEqual(at, len(whole))
                    if case == "row count":
                        self.assertEqual(counts[:-1], [15000] * (len(counts) - 1))
                    rows_per_file[compression] = counts
            # The limit counts what a row group adds at most, whatever the compression.
            self.assertEqual(rows_per_file["zstd"], rows_per_file["none"], case)


if __name__ == "__main__":
    unittest.main()
