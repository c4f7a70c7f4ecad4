"""The plot's bins (vxplotbins) against NumPy's minimum and maximum over the same rows, bit for bit,
on random recordings: the rows come from vxconvert's .npy output of each recording.

The bins, as the plot makes them: rows counted from 0 from the first row of the range; row k lies
in bin k // w, w the smallest power of two for which the rows fill at most BINS bins. A bin's
minimum and maximum skip NaN, and are NaN for a bin of NaN alone; of equal values (-0 and +0) the
first in row order stands, which is the value at NumPy's nanargmin and nanargmax."""

import os
import pathlib
import random
import subprocess

import numpy as np
import pytest

VXGEN = os.environ["VXGEN"]
VXCONVERT = os.environ["VXCONVERT"]
VXPLOTBINS = os.environ["VXPLOTBINS"]


def rows_of(recording, folder):
    """Every row of the recording as float64 columns, from vxconvert's .npy output."""
    out = folder / (recording.stem + ".npy")
    subprocess.run([VXCONVERT, "-q", "-f", "npy", "--max-output-files", "1", "-o", str(out), str(recording)],
                   check=True)
    table = np.load(out)
    return np.stack([table[name] for name in table.dtype.names], axis=1) if len(table) else np.empty((0, len(table.dtype.names)))


def plot_bins(recording, bins, first=None, stop=None):
    """(rows, rows per bin, minima, maxima) as vxplotbins prints them; the arrays are bins x columns."""
    extra = [] if first is None else [str(first), str(stop)]
    text = subprocess.run([VXPLOTBINS, str(bins), str(recording), *extra], check=True, capture_output=True,
                          text=True).stdout.splitlines()
    fields = text[0].split()
    rows, per_bin, count, columns = int(fields[1]), int(fields[3]), int(fields[5]), int(fields[7])
    bits = np.array([[int(v, 16) for v in line.split()] for line in text[1:]], dtype=np.uint64).reshape(count, 2 * columns)
    values = bits.view(np.float64)
    return rows, per_bin, values[:, 0::2], values[:, 1::2]


def numpy_bins(rows, bins):
    """The same bins of the rows with NumPy: (rows per bin, minima, maxima)."""
    per_bin = 1
    while -(-len(rows) // per_bin) > max(bins, 1):
        per_bin *= 2
    low, high = [], []
    for start in range(0, len(rows), per_bin):
        part = rows[start:start + per_bin]
        low.append([np.nan if np.isnan(c).all() else c[np.nanargmin(c)] for c in part.T])
        high.append([np.nan if np.isnan(c).all() else c[np.nanargmax(c)] for c in part.T])
        # The value at the index is NumPy's minimum and maximum themselves.
        with np.errstate(invalid="ignore"):
            if not np.isnan(part).all(axis=0).any():
                assert np.array_equal(low[-1], np.nanmin(part, axis=0))
                assert np.array_equal(high[-1], np.nanmax(part, axis=0))
    shape = (len(low), rows.shape[1])
    return per_bin, np.array(low, dtype=np.float64).reshape(shape), np.array(high, dtype=np.float64).reshape(shape)


def assert_same_bits(ours, theirs):
    assert ours.shape == theirs.shape
    assert np.array_equal(ours.view(np.uint64), theirs.view(np.uint64))


SPECIAL = ["nan", "-0.0", "0", "inf", "-inf"]


def described_recording(folder, rng, name):
    """A version-3 recording of two f64 channels and an s16 one, of random values with NaN, signed
    zeros and infinities among them."""
    records = rng.randrange(1, 900)
    lines = ["version 3", "time_step 0.001", "start_time 1773493800", "record <f64:s16",
             "channel 0 0 *1:*0.5", "channel 1 0 *1:*-1", "output {T:.3f},{ch0[0]},{ch0[1]},{ch1[0]},{ch1[1]}",
             "text % Time, A, B, C, D", f"chunk_bytes {rng.choice([10, 64, 4096])}"]
    for _ in range(records):
        for channel in (0, 1):
            value = rng.choice(SPECIAL) if rng.random() < 0.05 else repr(rng.uniform(-1e3, 1e3))
            lines.append(f"data {channel} {value} {rng.randrange(-32768, 32768)}")
    desc = folder / (name + ".desc")
    desc.write_text("\n".join(lines) + "\n")
    recording = folder / (name + ".vx")
    subprocess.run([VXGEN, "describe", str(desc), str(recording)], check=True)
    return recording


def synthetic_recording(folder, rng, name):
    recording = folder / (name + ".vx")
    subprocess.run([VXGEN, "synth", "--channels", str(rng.randrange(1, 5)), "--records", str(rng.randrange(1, 60000)),
                    "--record-spec", rng.choice(["<s16:u16", "<f32:s16", "<f64"]), "--chunk-bytes",
                    str(rng.choice([64, 4096, 65536])), "--seed", str(rng.randrange(1, 1000)), str(recording)],
                   check=True)
    return recording


@pytest.mark.parametrize("seed", range(12))
def test_bins_of_the_whole_recording_are_numpys(tmp_path, seed):
    rng = random.Random(seed)
    make = described_recording if seed % 2 == 0 else synthetic_recording
    recording = make(tmp_path, rng, f"r{seed}")
    rows = rows_of(recording, tmp_path)
    for bins in (1, rng.randrange(2, 50), 640, 2000):
        count, per_bin, low, high = plot_bins(recording, bins)
        expected_per_bin, expected_low, expected_high = numpy_bins(rows, bins)
        assert (count, per_bin) == (len(rows), expected_per_bin)
        assert_same_bits(low, expected_low)
        assert_same_bits(high, expected_high)


@pytest.mark.parametrize("seed", range(6))
def test_bins_of_a_range_are_numpys_of_those_rows(tmp_path, seed):
    rng = random.Random(100 + seed)
    recording = (described_recording if seed % 2 == 0 else synthetic_recording)(tmp_path, rng, f"r{seed}")
    rows = rows_of(recording, tmp_path)
    for _ in range(4):
        first = rng.randrange(0, len(rows) + 2)
        stop = rng.randrange(first, len(rows) + 50)
        bins = rng.choice([1, 7, 300])
        count, per_bin, low, high = plot_bins(recording, bins, first, stop)
        expected_per_bin, expected_low, expected_high = numpy_bins(rows[first:stop], bins)
        assert (count, per_bin) == (len(rows[first:stop]), expected_per_bin)
        assert_same_bits(low, expected_low)
        assert_same_bits(high, expected_high)
