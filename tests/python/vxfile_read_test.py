"""vxfile's reading side: read() and blocks() against numpy.load of vxconvert's .npy output, the
columns and row slices against vxconvert's --columns and --slice, the header properties against
--info, the failures and early ends, and two threads reading at once."""

import io
import json
import os
import pathlib
import subprocess
import threading
import warnings

import numpy
import pytest

import conversion_fixture as fx
import vxfile

EXAMPLES = sorted((pathlib.Path(os.environ["VX_SOURCE_DIR"]) / "examples").glob("*.vx"))

# Random recordings of every version: (version, channels, record, processing, records, seed).
SYNTHETIC = [
    ("1", 3, "<s16:u16", "*0.001:*0.001", 3000, 1),
    ("1", 8, "<u12:s4:f32", "*0.5:*1:*1", 1500, 2),
    ("2", 2, "<s16:u16", "*0.001:*0.001", 3000, 3),
    ("2", 5, "<f64:s8:u8", "*1:/3:-7", 1200, 4),
    ("3", 4, "<s16:u16", "*0.001:*0.001", 5000, 5),
    ("3", 3, "<s24:z32:f32", "*1e-3:*0.25:*1", 2500, 6),
    ("4", 2, "<s16:u16", "*0.001:*0.001", 4000, 7),
    ("4", 6, "<u8:s32:f64", "*2:/1000:*1", 1000, 8),
]


def synthetic_id(case):
    return "v%s-%dch-%s" % (case[0], case[1], case[2])


@pytest.fixture
def folder(tmp_path):
    return tmp_path


def synthesise(folder, case):
    version, channels, record, processing, records, seed = case
    path = folder / ("synth-v%s-%d.vx" % (version, seed))
    made = subprocess.run([fx.VXGEN, "synth", "--version", version, "--channels", str(channels),
                           "--record-spec", record, "--processing", processing, "--records",
                           str(records), "--chunk-bytes", "1000", "--seed", str(seed), str(path)],
                          capture_output=True)
    assert made.returncode == 0, made.stderr
    return path


def vxconvert_npy(folder, recording, *options):
    """numpy.load of vxconvert's .npy output of the recording, with the options given."""
    out = folder / "out.npy"
    for stale in (out, out.with_suffix(".txt")):
        stale.unlink(missing_ok=True)
    done = subprocess.run([fx.VXCONVERT, "-q", "-f", "npy", "-o", str(out), "--max-output-files",
                           "0", *options, str(recording)], capture_output=True)
    assert done.returncode == 0, done.stderr
    return numpy.load(out)


def assert_same_array(got, expected):
    """Names, order and every bit of every value."""
    assert got.dtype == expected.dtype
    assert got.shape == expected.shape
    assert got.tobytes() == expected.tobytes()


def every_recording(folder):
    return list(EXAMPLES) + [synthesise(folder, case) for case in SYNTHETIC]


@pytest.mark.parametrize("case", SYNTHETIC, ids=synthetic_id)
def test_read_of_a_random_recording_is_the_npy_output_bit_for_bit(folder, case):
    path = synthesise(folder, case)
    with vxfile.open(path) as rec:
        assert rec.version == int(case[0])
        table = rec.read()
    assert len(table) == case[4]
    assert_same_array(table, vxconvert_npy(folder, path))


@pytest.mark.parametrize("path", EXAMPLES, ids=lambda p: p.stem)
def test_read_of_an_example_is_the_npy_output_bit_for_bit(folder, path):
    with vxfile.open(path) as rec:
        assert_same_array(rec.read(), vxconvert_npy(folder, path))


def test_values_that_are_no_ordinary_numbers_keep_their_bits(folder):
    recording = fx.special(12)
    path = fx.write_recording(folder, recording)
    table = vxfile.open(path).read()
    assert_same_array(table, recording.row_array())
    assert_same_array(table, vxconvert_npy(folder, path))


@pytest.mark.parametrize("rows", [1, 7, 1000, 65536])
def test_blocks_put_together_are_read(folder, rows):
    for path in [EXAMPLES[0], synthesise(folder, SYNTHETIC[4]), synthesise(folder, SYNTHETIC[2])]:
        rec = vxfile.open(path)
        whole = rec.read()
        blocks = list(rec.blocks(rows))
        assert all(0 < len(b) <= rows for b in blocks)
        assert all(len(b) == rows for b in blocks[:-1])
        assert_same_array(numpy.concatenate(blocks), whole)


# (columns for vxfile, rows for vxfile, --columns, --slice); the gauge's columns are Time,
# Pressure, Position, Force, Strain, Angle, Temperature, Record, Clock.
SELECTIONS = [
    (["Force", "Time"], None, "Force,Time", None),
    ([3, 0, 3], None, "4,1,4", None),
    ([-1, "Pressure"], None, "9,Pressure", None),
    ("Strain", None, "Strain", None),
    (None, slice(10, 20), None, "10:20"),
    (None, slice(5, None, 7), None, "5::7"),
    (None, slice(None, 33, 4), None, ":33:4"),
    (None, slice(-10, None), None, "190:"),
    (None, slice(150, 400), None, "150:400"),
    (None, slice(20, 20), None, "20:20"),
    (["Clock", 1], slice(3, 90, 5), "Clock,2", "3:90:5"),
]


@pytest.mark.parametrize("columns,rows,cli_columns,cli_slice", SELECTIONS)
def test_columns_and_rows_choose_what_vxconvert_chooses(folder, columns, rows, cli_columns, cli_slice):
    path = fx.write_recording(folder, fx.gauge(200))
    options = (["--columns", cli_columns] if cli_columns else []) + (["--slice", cli_slice] if cli_slice else [])
    expected = vxconvert_npy(folder, path, *options)
    rec = vxfile.open(path)
    assert_same_array(rec.read(columns=columns, rows=rows), expected)
    pieces = list(rec.blocks(16, columns=columns, row_slice=rows))
    assert_same_array(numpy.concatenate(pieces) if pieces else rec.read(columns, rows)[:0], expected)


@pytest.mark.parametrize("columns,rows,failure", [
    (["Nothing"], None, KeyError),
    ([9], None, IndexError),
    ([-10], None, IndexError),
    (None, slice(0, 10, 0), ValueError),
    (None, slice(0, 10, -1), ValueError),
    (None, [1, 2], TypeError),
])
def test_a_choice_the_recording_cannot_meet_is_refused(folder, columns, rows, failure):
    rec = vxfile.open(fx.write_recording(folder, fx.gauge(20)))
    with pytest.raises(failure):
        rec.read(columns=columns, rows=rows)


# (recording, time_range for vxfile, rows for vxfile, columns for vxfile, the same as vxconvert
# options): the gauge's t runs from 0.125 to 0.523 s in steps of 0.002, its T from
# 2026-03-14T11:20:00.125Z.
TIME_RANGES = [
    ("gauge", "0.2:0.4", None, None, ["--time-range", "0.2:0.4"]),
    ("gauge", ":0.3", None, None, ["--time-range", ":0.3"]),
    ("gauge", "0.45:", None, None, ["--time-range", "0.45:"]),
    ("gauge", ":", None, None, ["--time-range", ":"]),
    ("gauge", "0.2001:0.2003", None, None, ["--time-range", "0.2001:0.2003"]),
    ("gauge", "2026-03-14T11:20:00.3Z:2026-03-14T11:20:00.35Z", None, None,
     ["--time-range", "2026-03-14T11:20:00.3Z:2026-03-14T11:20:00.35Z"]),
    ("gauge", "1:2", None, None, ["--time-range", "1:2"]),
    ("gauge", "2026-03-14T12:00:00Z:", None, None, ["--time-range", "2026-03-14T12:00:00Z:"]),
    ("gauge", "0.3:0.2", None, None, ["--time-range", "0.3:0.2"]),
    ("gauge", "0.2:0.4", slice(None, None, 3), None, ["--time-range", "0.2:0.4", "--slice", "::3"]),
    ("gauge", "0.2:0.4", slice(50, 90, 4), ["Force", "Time"],
     ["--time-range", "0.2:0.4", "--slice", "50:90:4", "--columns", "Force,Time"]),
    ("gauge", "0.2:0.3", slice(0, 2), None, ["--time-range", "0.2:0.3", "--slice", "0:2"]),
    ("gauge", "0.2:", slice(-30, -3, 2), None, ["--time-range", "0.2:", "--slice", "170:197:2"]),
    ("gauge", ":0.2", slice(30, None), ["Clock"], ["--time-range", ":0.2", "--slice", "30:", "--columns", "Clock"]),
    ("actuator_v3", "0.3:0.5", None, None, ["--time-range", "0.3:0.5"]),
    ("bench_supply_v1", "1:", slice(7, None, 5), None, ["--time-range", "1:", "--slice", "7::5"]),
    ("logger_v4", "2026-03-14T13:10:03Z:2026-03-14T13:10:09Z", None, None,
     ["--time-range", "2026-03-14T13:10:03Z:2026-03-14T13:10:09Z"]),
    ("strain_bridge_v2", ":1.1", slice(2, None, 2), None, ["--time-range", ":1.1", "--slice", "2::2"]),
]


@pytest.mark.parametrize("source,time_range,rows,columns,options", TIME_RANGES)
def test_a_time_range_reads_the_rows_vxconvert_writes_with_it(folder, source, time_range, rows, columns,
                                                              options):
    path = (fx.write_recording(folder, fx.gauge(200)) if source == "gauge"
            else next(p for p in EXAMPLES if p.stem == source))
    expected = vxconvert_npy(folder, path, *options)
    rec = vxfile.open(path)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        table = rec.read(columns=columns, rows=rows, time_range=time_range)
        pieces = list(rec.blocks(7, columns=columns, row_slice=rows, time_range=time_range))
    assert_same_array(table, expected)
    assert_same_array(numpy.concatenate(pieces) if pieces else table[:0], expected)


def test_to_pandas_takes_a_time_range(folder):
    pytest.importorskip("pandas")
    path = fx.write_recording(folder, fx.gauge(200))
    frame = vxfile.open(path).to_pandas(time_range="0.2:0.4", rows=slice(None, None, 2))
    expected = vxconvert_npy(folder, path, "--time-range", "0.2:0.4", "--slice", "::2")
    assert len(expected) > 0
    assert frame.index.to_numpy().tobytes() == expected["Time"].tobytes()


def test_a_time_range_the_recording_cannot_meet_is_refused(folder):
    rec = vxfile.open(fx.write_recording(folder, fx.gauge(20)))
    for text in ["1:2:3", "soon:", "0.1"]:
        with pytest.raises(ValueError):
            rec.read(time_range=text)
    # Without a time column there is no time to select by: the recording's output specification
    # is at fault, as for vxconvert.
    untimed = vxfile.open(fx.write_recording(folder, fx.damaged(output="{ch0[0]:.2f}"), "untimed.vx"))
    with pytest.raises(vxfile.InputError) as raised:
        untimed.read(time_range="0:1")
    assert raised.value.code == 10
    assert "No time column" in raised.value.message


def test_properties_and_info_are_those_of_vxconvert_info(folder):
    counted = []
    for path in every_recording(folder):
        done = subprocess.run([fx.VXCONVERT, "--info", "--json", str(path)], capture_output=True)
        assert done.returncode == 0, done.stderr
        expected = json.loads(done.stdout)
        with vxfile.open(str(path)) as rec:
            assert rec.info() == expected
            assert rec.version == expected["version"]
            assert rec.header_text == expected["header_text"]
            assert rec.time_base == (expected["time_base"]["step"], expected["time_base"]["start"],
                                     expected["time_base"]["offset"])
            assert [tuple(c) for c in rec.columns] == [(c["name"], c["format"], c["source"])
                                                       for c in expected["columns"]]
            try:
                assert len(rec) == expected["rows"]
                counted.append(rec.version)
            except TypeError:
                pass
            assert list(rec.read().dtype.names) == [c.name for c in rec.columns]
    print("len() known for versions", counted)
    assert {3, 4} <= set(counted)


# Header texts whose bytes are not all UTF-8 (lone surrogates stand for such bytes) or hold
# control characters: info() replaces and keeps them as vxconvert --info --json does.
ODD_TEXTS = [
    ["% Caf\udce9 run", "% Time, Level"],
    ["% \udce2\udc82 cut short\tand a tab", "% Time, L\udcffvel"],
    ["% \udcf0\udc9f\udc98 three of four", "% Time, \x01Level"],
]


@pytest.mark.parametrize("text", ODD_TEXTS)
def test_info_of_an_odd_header_text_is_that_of_vxconvert_info(folder, text):
    path = fx.write_recording(folder, fx.ramp(5, text=text))
    done = subprocess.run([fx.VXCONVERT, "--info", "--json", str(path)], capture_output=True)
    assert done.returncode == 0, done.stderr
    info = vxfile.open(path).info()
    assert "\ufffd" in info["header_text"] + "".join(c["name"] for c in info["columns"]) or "\x01" in info["header_text"]
    assert info == json.loads(done.stdout)


def test_a_file_object_reads_as_its_path(folder):
    path = synthesise(folder, SYNTHETIC[6])
    expected = vxfile.open(path).read()
    with open(path, "rb") as stream:
        assert_same_array(vxfile.open(stream).read(), expected)
    assert_same_array(vxfile.open(io.BytesIO(path.read_bytes())).read(), expected)
    assert_same_array(vxfile.open(pathlib.Path(path)).read(), expected)
    assert_same_array(vxfile.open(os.fsencode(path)).read(), expected)
    # From where the stream stands: a recording after other bytes.
    shifted = folder / "shifted.bin"
    shifted.write_bytes(b"preamble" + path.read_bytes())
    with open(shifted, "rb") as stream:
        stream.read(8)
        assert_same_array(vxfile.open(stream).read(), expected)


def test_a_closed_recording_refuses_reads(folder):
    with vxfile.open(EXAMPLES[0]) as rec:
        pass
    assert rec.closed
    with pytest.raises(ValueError):
        rec.read()


def cut_recording(folder):
    """The gauge recording cut inside a chunk, and what vxconvert makes of it."""
    whole = fx.write_recording(folder, fx.gauge(300), "whole.vx")
    data = whole.read_bytes()
    cut = folder / "cut.vx"
    cut.write_bytes(data[:len(data) - 37])
    return cut


def test_a_cut_recording_warns_and_keeps_its_rows(folder):
    cut = cut_recording(folder)
    expected = vxconvert_npy(folder, cut)
    rec = vxfile.open(cut)
    with pytest.warns(vxfile.DataWarning, match="ends inside a chunk"):
        table = rec.read()
    assert 0 < len(table) < 300
    assert_same_array(table, expected)
    with pytest.warns(vxfile.DataWarning):
        assert_same_array(numpy.concatenate(list(rec.blocks(50))), expected)
    assert rec.info()["data_end"]["kind"] == "cut_in_chunk"
    # A slice that ends before the cut has nothing to warn of.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert_same_array(rec.read(rows=slice(0, 10)), expected[:10])


def test_a_whole_recording_does_not_warn(folder):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vxfile.open(EXAMPLES[0]).read()


# (case, recording or raw bytes, code, the text after "<code>: "); every one is the input's.
READ_FAILURES = [
    ("no such file", None, 1, "Failed to open input file"),
    ("empty file", b"", 2, "Unexpected end of file while reading"),
    ("header cut short", fx.damaged(extra=["truncate_at 20"]), 2, "Unexpected end of file while reading"),
    ("unsupported version", fx.damaged(version="7"), 5, "Unsupported file version"),
    ("bad magic", fx.damaged(extra=["magic VY"]), 6, "Unrecognised file format"),
    ("record specification without '<'", fx.damaged(record="s16", data=[]), 7, "Bad record specification"),
    ("marker holds the wrong value", fx.marker_mismatch(), 7, "Input file corrupted"),
    ("record not whole bytes", fx.damaged(record="<s12", data=[]), 8, "Bad record size"),
    ("bad processing specification", fx.damaged(channels=[(0, 0.0, "x1")]), 9, "Bad processing specification"),
    ("bad output specification", fx.damaged(output="{t"), 10, "Bad output specification"),
]


@pytest.mark.parametrize("case,recording,code,text", READ_FAILURES, ids=[c[0] for c in READ_FAILURES])
def test_a_recording_that_cannot_be_read_raises_an_input_error(folder, case, recording, code, text):
    if recording is None:
        path = folder / "missing.vx"
    elif isinstance(recording, bytes):
        path = folder / "raw.vx"
        path.write_bytes(recording)
    else:
        path = fx.write_recording(folder, recording)
    with pytest.raises(vxfile.InputError) as raised:
        vxfile.open(path).read()
    assert raised.value.code == code
    assert raised.value.message.startswith("%d: %s" % (code, text))
    assert raised.value.path == str(path)
    assert isinstance(raised.value, vxfile.Error)


def test_two_threads_read_two_recordings_at_once(folder):
    paths = [synthesise(folder, ("3", 4, "<s16:u16", "*0.001:*0.001", 400000, 11)),
             synthesise(folder, ("2", 4, "<s16:u16", "*0.001:*0.001", 400000, 12))]
    expected = [vxfile.open(p).read() for p in paths]
    got = [None, None]
    started = threading.Barrier(3)

    def read(k):
        started.wait()
        got[k] = vxfile.open(paths[k]).read()

    threads = [threading.Thread(target=read, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    started.wait()
    # The interpreter is free while they decode: this thread runs on meanwhile.
    turns = 0
    while any(t.is_alive() for t in threads):
        turns += 1
    for t in threads:
        t.join()
    for k in range(2):
        assert_same_array(got[k], expected[k])
    assert turns > 1000


def test_to_pandas_indexes_by_time(folder):
    pandas = pytest.importorskip("pandas")
    path = fx.write_recording(folder, fx.gauge(50))
    rec = vxfile.open(path)
    table = rec.read()
    frame = rec.to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert frame.index.name == "Time"
    assert list(frame.columns) == list(table.dtype.names[1:])
    assert frame.index.to_numpy().tobytes() == table["Time"].tobytes()
    assert frame["Force"].to_numpy().tobytes() == table["Force"].tobytes()
    without_time = rec.to_pandas(columns=["Force", "Strain"], rows=slice(5, 9))
    assert without_time.index.tolist() == [0, 1, 2, 3]


def test_the_module_documents_every_public_name():
    for name in ["open", "convert", "Recording", "Error", "InputError", "OutputError", "CancelledError",
                 "DataWarning", "Column", "TimeBase", "Report"]:
        assert getattr(vxfile, name).__doc__, name
    for name in ["read", "blocks", "to_pandas", "info", "close", "version", "columns", "header_text",
                 "time_base"]:
        assert getattr(vxfile.Recording, name).__doc__, name
    stub = pathlib.Path(vxfile.__file__).with_name("vxfile.pyi").read_text()
    for name in ["def open", "def convert", "class Recording", "def read", "def blocks", "class DataWarning"]:
        assert name in stub
