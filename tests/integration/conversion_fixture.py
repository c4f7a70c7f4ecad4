"""What the integration tests share: recordings written by vxgen from a description stated in the
test, the rows a correct conversion of each must give (computed here from the raw values, not by
the reader), and running vxconvert in a temporary folder of its own.

The tools come from the environment: VXCONVERT and VXGEN hold the paths of the built programs,
VX_PROJECT_VERSION the version they were built as (the project's, which the outputs name).
"""

import dataclasses
import os
import pathlib
import subprocess
import tempfile
import unittest

import numpy

VXCONVERT = os.environ.get("VXCONVERT", "")
VXGEN = os.environ.get("VXGEN", "")
VERSION = os.environ.get("VX_PROJECT_VERSION", "")

ACQUIRED = "2026-03-14 11:20:00"


@dataclasses.dataclass
class Recording:
    """One recording as a vxgen description, plus what its conversion must contain."""

    version: str = "3"
    record: str = "<s16"
    channels: list = dataclasses.field(default_factory=list)  # (number, constant, processing)
    output: str = "{t}"
    text: list = dataclasses.field(default_factory=list)  # header-text lines, without line ends
    data: list = dataclasses.field(default_factory=list)  # (channel, value, ...) in file order
    time_step: float = 0.001
    start_time: int = 0
    time_offset: float = 0.0
    chunk_bytes: int = 64
    extra: list = dataclasses.field(default_factory=list)  # further description lines, as given
    # What a correct conversion gives: one format per column ("%.10e" where the output
    # specification names none), the column names, and the rows as tuples of doubles.
    formats: list = dataclasses.field(default_factory=list)
    names: list = dataclasses.field(default_factory=list)
    rows: list = dataclasses.field(default_factory=list)

    def description(self):
        lines = [
            "version " + self.version,
            "time_step " + repr(self.time_step),
            "start_time %d" % self.start_time,
            "time_offset " + repr(self.time_offset),
            "record " + self.record,
        ]
        lines += ["channel %d %r %s" % c for c in self.channels]
        lines.append("output " + self.output)
        lines += ["text " + t for t in self.text]
        lines.append("chunk_bytes %d" % self.chunk_bytes)
        lines += self.extra
        lines += ["data " + " ".join(str(v) for v in d) for d in self.data]
        return "\n".join(lines) + "\n"

    @property
    def header_text(self):
        return "".join(t + "\r\n" for t in self.text)

    def csv_row(self, row):
        return ", ".join(f % v for f, v in zip(self.formats, row)) + "\r\n"

    def csv_text(self, rows=None):
        """The whole CSV file of the given rows (all rows by default), as bytes."""
        body = "".join(self.csv_row(r) for r in (self.rows if rows is None else rows))
        return (self.header_text + body).encode("utf-8")

    def row_array(self, rows=None):
        """The rows as a structured array with one '<f8' field per column name."""
        dtype = numpy.dtype([(n, "<f8") for n in self.names])
        return numpy.array([tuple(r) for r in (self.rows if rows is None else rows)], dtype=dtype)

    def value_matrix(self, rows=None):
        """The rows as an r x c matrix of doubles."""
        rows = self.rows if rows is None else rows
        return numpy.array(rows, dtype="<f8").reshape(len(rows), len(self.formats))


def f32(x):
    """x rounded to single precision, as the double that holds it exactly."""
    return float(numpy.float32(x))


GAUGE_NAMES = ["Time", "Pressure", "Position", "Force", "Strain", "Angle", "Temperature",
               "Record", "Clock"]


def gauge(count, version="3", text=None, chunk_bytes=64):
    """Two channels of a marker byte, a signed 16-bit reading, an encoder count read relative to
    its first record and a single-precision float, shown in nine columns of mixed formats."""
    time_step, time_offset, start_time = 0.002, 0.125, 1773487200
    raw = []
    for i in range(count):
        raw.append((
            (i * 7919) % 65536 - 32768,
            (i * i * 37) % (1 << 24) - (1 << 23),
            f32((i % 97) * 0.37 - 10.0),
            (i * 104729) % 65536 - 32768,
            (5000 - i * 131) % (1 << 24) - (1 << 23),
            f32(i * 1.25e-3 + 21.5),
        ))
    data = []
    for s0, z0, f0, s1, z1, f1 in raw:
        data.append((0, "-", s0, z0, repr(f0)))
        data.append((1, "-", s1, z1, repr(f1)))
    rows = []
    for i, (s0, z0, f0, s1, z1, f1) in enumerate(raw):
        t = time_step * i + time_offset
        rows.append((
            t,
            s0 * 0.5 + 1.0,
            float(z0 - raw[0][1]) * 1.0,
            f0 * 1.0,
            s1 * 1e-3,
            (z1 - raw[0][4]) / 4.0,
            f1 - 0.25,
            float(i + 1),
            t + float(start_time),
        ))
    if text is None:
        text = ["% Gauge run 7", "% Acquired " + ACQUIRED, "% " + ", ".join(GAUGE_NAMES)]
    return Recording(
        version=version,
        record="<u8,0xA5:s16:z24:f32",
        channels=[(0, 0.0, "*0.5+1:*1:*1"), (1, 0.0, "*1e-3:/4:-0.25")],
        output="{t:.6f},{ch0[0]:.4f},{ch0[1]:.0f},{ch0[2]},{ch1[0]:+.3e},{ch1[1]:.2f},"
               "{ch1[2]:.6g},{n:.0f},{T:.3f}",
        text=text,
        data=data,
        time_step=time_step,
        start_time=start_time,
        time_offset=time_offset,
        chunk_bytes=chunk_bytes,
        formats=["%.6f", "%.4f", "%.0f", "%.10e", "%+.3e", "%.2f", "%.6g", "%.0f", "%.3f"],
        names=list(GAUGE_NAMES),
        rows=rows,
    )


def supply_v1(count):
    """Version 1: channels 1 and 3 (mask 0x05), whose processing uses their stored constants."""
    time_step, start_time = 0.01, 1773480413
    c1, c3 = 1.5, 0.01
    raw = [((i * 977) % 65536 - 32768, (i * 31) % 4096, i % 16,
            (i * 613) % 65536 - 32768, (i * 17) % 4096, (i * 5) % 16) for i in range(count)]
    data = []
    for a in raw:
        data.append((1,) + a[:3])
        data.append((3,) + a[3:])
    rows = []
    for i, (s1, u1, _, s3, _, q3) in enumerate(raw):
        rows.append((time_step * i, s1 * 0.0005, u1 * c1, s3 * c3 + 20.0, q3 * 1.0))
    return Recording(
        version="1",
        record="<s16:u12:u4",
        channels=[(1, c1, "*0.0005:*C:*1"), (3, c3, "*C+20:*0.5:*1")],
        output="{t:.4f},{ch1[0]:.4f},{ch1[1]:.3f},{ch3[0]:.5f},{ch3[2]:.0f}",
        text=["% Bench supply, unit 7", "% Acquired " + ACQUIRED,
              "% Time, Voltage, Current, Temperature, Status"],
        data=data,
        time_step=time_step,
        start_time=start_time,
        chunk_bytes=90,
        formats=["%.4f", "%.4f", "%.3f", "%.5f", "%.0f"],
        names=["Time", "Voltage", "Current", "Temperature", "Status"],
        rows=rows,
    )


def ramp(count, columns=2, text=None, names=None):
    """One channel of one signed 16-bit reading: the time, then the reading times 0.25 in every
    further column. The header text (and so the column names) is the caller's."""
    values = [(i * 3) % 41 - 20 for i in range(count)]
    rows = [(0.5 * i,) + (v * 0.25,) * (columns - 1) for i, v in enumerate(values)]
    return Recording(
        record="<s16",
        channels=[(0, 0.0, "*0.25")],
        output=",".join(["{t:.3f}"] + ["{ch0[0]:.2f}"] * (columns - 1)),
        text=list(text or []),
        data=[(0, v) for v in values],
        time_step=0.5,
        formats=["%.3f"] + ["%.2f"] * (columns - 1),
        names=list(names or []),
        rows=rows,
    )


def damaged(**changes):
    """A small recording with some of its settings changed."""
    r = ramp(4, text=["% Time, Level"])
    for key, value in changes.items():
        setattr(r, key, value)
    return r


def marker_mismatch():
    """The gauge with one marker byte holding the wrong value: a corrupt record."""
    r = gauge(6)
    channel, _, *values = r.data[7]
    r.data[7] = (channel, 0x5A, *values)
    return r


def special(count):
    """Values that are not ordinary numbers: infinities and NaN from a division by zero, negative
    zero, and the NaN of a negative square root."""
    raw = [((i % 3) - 1, (i % 2) - 0, (i % 4) - 2) for i in range(count)]
    rows = []
    with numpy.errstate(all="ignore"):
        for i, (a, b, c) in enumerate(raw):
            rows.append((
                0.125 * i,
                float(numpy.float64(a) / numpy.float64(0.0)),
                b * -1.0,
                float(numpy.sqrt(numpy.float64(c))),
            ))
    return Recording(
        record="<s8:s8:s8",
        channels=[(0, 0.0, "/0:*-1:s0")],
        output="{t},{ch0[0]},{ch0[1]},{ch0[2]}",
        text=["% Time, Ratio, Mirror, Root"],
        data=[(0,) + r for r in raw],
        time_step=0.125,
        formats=["%.10e"] * 4,
        names=["Time", "Ratio", "Mirror", "Root"],
        rows=rows,
    )


def synth_recording(path, records, channels=4, chunk_bytes=65536, version="3", seed=1):
    """A large recording written by vxgen's own synthesiser: `channels` channels of <s16:u16>."""
    made = subprocess.run([VXGEN, "synth", "--version", version, "--seed", str(seed),
                           "--channels", str(channels), "--records", str(records),
                           "--chunk-bytes", str(chunk_bytes), str(path)], capture_output=True)
    assert made.returncode == 0, made.stderr


def binary_rows(path, form):
    """The rows of one npy, hdf5 or mat output as a 2-D array of doubles, one column per output
    column, read the way their users read them."""
    import h5py
    import scipy.io
    if form == "npy":
        table = numpy.load(path)
        return numpy.column_stack([table[name] for name in table.dtype.names])
    if form == "hdf5":
        with h5py.File(path, "r") as f:
            table = f["tarn"][()]
        return numpy.column_stack([table[name] for name in table.dtype.names])
    return scipy.io.loadmat(path, squeeze_me=False)["tarn"]["data"][0, 0]


def same_output(form, made, reference):
    """Whether two outputs of one conversion hold the same: the same bytes, but for the time of
    writing that HDF5 objects and the MAT header carry."""
    if form == "hdf5":
        import h5py
        with h5py.File(made, "r") as a, h5py.File(reference, "r") as b:
            return sorted(a) == sorted(b) and all(numpy.array_equal(a[k][()], b[k][()]) for k in a)
    if form == "mat":
        return made.read_bytes()[128:] == reference.read_bytes()[128:]
    return made.read_bytes() == reference.read_bytes()


def write_recording(folder, recording, name="run.vx"):
    """Writes the recording into the folder with `vxgen describe` and returns its path."""
    path = pathlib.Path(folder) / name
    path.parent.mkdir(parents=True, exist_ok=True)
    desc = path.with_name(path.name + ".desc")
    # Lone surrogates "\udc80" to "\udcff" stand for bytes that are not UTF-8.
    desc.write_text(recording.description(), encoding="utf-8", errors="surrogateescape")
    done = subprocess.run([VXGEN, "describe", str(desc), str(path)], capture_output=True)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    desc.unlink()
    return path


class ConversionCase(unittest.TestCase):
    """A test case with a temporary folder of its own, where recordings are written and
    converted."""

    maxDiff = 4000

    def setUp(self):
        if not (VXCONVERT and VXGEN):
            self.fail("VXCONVERT and VXGEN must name the built programs")
        temporary = tempfile.TemporaryDirectory(prefix="vx-integration-")
        self.addCleanup(temporary.cleanup)
        self.folder = pathlib.Path(temporary.name)

    def write(self, recording, name="run.vx"):
        """Writes the recording with `vxgen describe` and returns its path."""
        return write_recording(self.folder, recording, name)

    def convert(self, *args, expect=0, timeout=60, cwd=None):
        """Runs vxconvert with the arguments and checks its exit status."""
        done = subprocess.run([VXCONVERT] + [str(a) for a in args], capture_output=True,
                              timeout=timeout, cwd=cwd)
        self.assertEqual(done.returncode, expect,
                         "vxconvert %s\nstdout: %s\nstderr: %s" % (
                             " ".join(str(a) for a in args), done.stdout[-2000:],
                             done.stderr[-2000:]))
        return done

    def files(self, folder=None):
        """Names of the files in the folder (the test's own by default), recursively, sorted."""
        root = pathlib.Path(folder or self.folder)
        return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())
