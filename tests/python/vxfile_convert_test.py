"""vxfile.convert: the same files as vxconvert, its reports, its progress, cancelling, the side of
each failure, and the README's example run as written."""

import _thread
import os
import pathlib
import re
import shutil
import subprocess
import threading
import warnings

import pytest

import conversion_fixture as fx
import vxfile

SOURCE = pathlib.Path(os.environ["VX_SOURCE_DIR"]).resolve()
FORMATS = ["csv", "hdf5", "mat", "npy"]


def tree(folder):
    """Every file below the folder with its bytes."""
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


# (format, vxfile keywords, the same as vxconvert options).
CASES = [(f, {}, []) for f in FORMATS] + [
    ("csv", {"columns": ["Force", 0], "rows": slice(3, 150, 4)}, ["--columns", "Force,1", "--slice", "3:150:4"]),
    ("npy", {"row_count_limit": 70, "max_output_files": 0}, ["--row-count-limit", "70", "--max-output-files", "0"]),
    ("csv", {"file_size_limit": 4000, "max_output_files": 3},
     ["--file-size-limit", "4000", "--max-output-files", "3"]),
    ("hdf5", {"hdf5_compression": 6}, ["--hdf5-compression", "6"]),
    ("mat", {"mat_version": "7.3", "hdf5_compression": 2}, ["--mat-version", "7.3", "--hdf5-compression", "2"]),
    ("parquet", {"parquet_compression": "none"}, ["--parquet-compression", "none"]),
    ("mat", {"columns": [8, "Time"]}, ["--columns", "9,Time"]),
    ("csv", {"time_range": "0.2:0.4", "rows": slice(None, None, 3)}, ["--time-range", "0.2:0.4", "--slice", "::3"]),
    ("csv", {"time_range": "2026-03-14T11:20:00.3Z:", "time_format": "iso", "csv_header": "names",
             "csv_delimiter": ";", "decimal_comma": True, "line_ending": "lf"},
     ["--time-range", "2026-03-14T11:20:00.3Z:", "--time-format", "iso", "--csv-header", "names",
      "--csv-delimiter", ";", "--decimal-comma", "--line-ending", "lf"]),
    ("npy", {"time_format": "iso", "time_range": ":0.3"}, ["--time-format", "iso", "--time-range", ":0.3"]),
]


@pytest.mark.parametrize("keywords", [{"time_range": "1:2:3"}, {"time_format": "date"}, {"csv_header": "all"},
                                      {"csv_delimiter": "|"}, {"line_ending": "cr"}, {"decimal_comma": True},
                                      {"format": "npy", "csv_header": "names"}, {"mat_version": "7"},
                                      {"format": "mat", "mat_version": "7.3", "parquet_compression": "none"},
                                      {"format": "mat", "hdf5_compression": 3}, {"parquet_compression": "gzip"}])
def test_settings_words_vxconvert_refuses_are_value_errors(tmp_path, keywords):
    path = fx.write_recording(tmp_path, fx.gauge(10))
    with pytest.raises(ValueError):
        vxfile.convert(path, output_dir=tmp_path / "out", **keywords)
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("keywords,refusal", [
    ({"format": "npy", "mat_version": "7.3"}, 'mat_version needs format="mat"'),
    ({"format": "mat", "hdf5_compression": 3}, 'hdf5_compression needs format="hdf5", or format="mat" mat_version="7.3"'),
    ({"format": "csv", "parquet_compression": "none"}, 'parquet_compression needs format="parquet"'),
    ({"format": "hdf5", "line_ending": "lf"}, 'csv_header, csv_delimiter, decimal_comma and line_ending need format="csv"'),
])
def test_an_option_the_format_does_not_take_is_refused_in_keywords(tmp_path, keywords, refusal):
    path = fx.write_recording(tmp_path, fx.gauge(5))
    with pytest.raises(ValueError, match="^" + re.escape(refusal) + "$"):
        vxfile.convert(path, output_dir=tmp_path / "out", **keywords)
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("form,keywords,options", CASES)
def test_convert_writes_the_bytes_vxconvert_writes(tmp_path, form, keywords, options):
    recordings = [fx.write_recording(tmp_path / "in", fx.gauge(200), "a.vx"),
                  fx.write_recording(tmp_path / "in", fx.supply_v1(150) if "columns" not in keywords else fx.gauge(90),
                            "b.vx")]
    done = subprocess.run([fx.VXCONVERT, "-q", "-f", form, "-O", str(tmp_path / "cli"), *options,
                           *map(str, recordings)], capture_output=True)
    with warnings.catch_warnings():
        # A file limit that leaves rows out warns, as vxconvert does.
        warnings.simplefilter("ignore", vxfile.DataWarning)
        reports = vxfile.convert(recordings, format=form, output_dir=tmp_path / "py", **keywords)
    expected = tree(tmp_path / "cli")
    made = tree(tmp_path / "py")
    assert expected and sorted(made) == sorted(expected), done.stderr
    for name in expected:
        # HDF5 objects and the MAT header carry the time of writing, which differs when the two
        # runs fall in different seconds.
        kind = pathlib.Path(name).suffix[1:]
        assert len(made[name]) == len(expected[name]), name
        assert fx.same_output(kind, tmp_path / "py" / name, tmp_path / "cli" / name), name
    assert [r.path for r in reports] == [str(p) for p in recordings]
    for report in reports:
        assert all(pathlib.Path(f).parent == tmp_path / "py" for f in report.files)
        assert report.input_size == pathlib.Path(report.path).stat().st_size
        whole = report.data_end["kind"] == "whole"
        assert report.input_bytes == report.input_size if whole else report.input_bytes < report.input_size
    assert sum(len(r.files) for r in reports) == len([n for n in expected if n.endswith("." + form)])


def test_a_report_tells_files_rows_and_how_the_data_ended(tmp_path):
    path = fx.write_recording(tmp_path, fx.gauge(200))
    with pytest.warns(vxfile.DataWarning, match="stopped after 2 output files"):
        (report,) = vxfile.convert(path, format="npy", output=tmp_path / "out.npy", row_count_limit=60,
                                   max_output_files=2)
    assert report.files == [str(tmp_path / "out-1.npy"), str(tmp_path / "out-2.npy")]
    assert report.rows == 120
    assert report.data_end["kind"] == "file_limit" and report.data_end["early"]
    whole = path.read_bytes()
    cut = tmp_path / "cut.vx"
    cut.write_bytes(whole[:len(whole) - 37])
    with pytest.warns(vxfile.DataWarning, match="ends inside a chunk"):
        (report,) = vxfile.convert(cut, output=tmp_path / "cut.csv")
    assert report.data_end["kind"] == "cut_in_chunk"
    assert 0 < report.rows < 200
    assert report.warning == report.data_end["text"] + "; %d rows written" % report.rows


# (recording rows, vxfile keywords, the report's warning): an output without a row warns with the
# reason, as vxconvert does, and its report says so; one with rows has no warning.
NO_ROWS = [
    (200, {"time_range": "1:2"},
     "no rows written: the time range 1:2 holds none of the recording's rows (t = 0.125 to 0.523 s)"),
    (200, {"time_range": "2026-03-14T12:00:00Z:"},
     "no rows written: the time range 2026-03-14T12:00:00Z: holds none of the recording's rows "
     "(2026-03-14T11:20:00.125Z to 2026-03-14T11:20:00.523Z)"),
    (200, {"rows": slice(500, None)}, "no rows written: the slice 500: selects none of the recording's 200 rows"),
    (200, {"rows": slice(5, 5)}, "no rows written: the slice is empty (its stop is not after its start)"),
    (200, {"rows": slice(0, 2), "time_range": "0.2:0.3"},
     "no rows written: the slice 0:2 selects none of the rows in the time range 0.2:0.3 (rows 38 to 87)"),
    (0, {}, "no rows written: the recording holds no rows"),
    (200, {"rows": slice(199, None)}, None),
]


@pytest.mark.parametrize("count,keywords,warning", NO_ROWS)
def test_an_output_without_rows_warns_and_its_report_says_why(tmp_path, count, keywords, warning):
    path = fx.write_recording(tmp_path, fx.gauge(count))
    with warnings.catch_warnings(record=True) as heard:
        warnings.simplefilter("always")
        (report,) = vxfile.convert(path, output=tmp_path / "out.csv", **keywords)
    assert report.warning == warning
    assert report.rows == (0 if warning else 1)
    assert report.files == [str(tmp_path / "out.csv")]
    said = [str(w.message) for w in heard if issubclass(w.category, vxfile.DataWarning)]
    assert said == ([str(path) + ": " + warning] if warning else [])
    assert not report.data_end["early"]


def test_progress_rises_to_one(tmp_path):
    paths = [tmp_path / ("%d.vx" % k) for k in range(3)]
    for path in paths:
        fx.synth_recording(path, 100000)
    seen = []
    vxfile.convert(paths, format="csv", progress=seen.append)
    assert seen == sorted(seen)
    assert all(0.0 <= f <= 1.0 for f in seen)
    # Steps inside each recording's share, and each share's end.
    for k in range(3):
        assert any(k / 3 < f < (k + 1) / 3 for f in seen), seen
        assert any(abs(f - (k + 1) / 3) < 1e-12 for f in seen), seen


def big_recording(folder):
    path = folder / "big.vx"
    fx.synth_recording(path, 2000000)
    return path


def test_a_keyboard_interrupt_cancels_and_leaves_no_output(tmp_path):
    path = big_recording(tmp_path)

    def interrupt(fraction):
        _thread.interrupt_main()

    with pytest.raises(KeyboardInterrupt):
        vxfile.convert(path, format="npy", output=tmp_path / "out.npy", progress=interrupt)
    assert not (tmp_path / "out.npy").exists()


def test_a_progress_callback_that_says_false_cancels(tmp_path):
    path = big_recording(tmp_path)
    with pytest.raises(vxfile.CancelledError) as raised:
        vxfile.convert(path, output=tmp_path / "out.csv", progress=lambda fraction: fraction < 0.01)
    assert raised.value.code == 12
    assert not (tmp_path / "out.csv").exists()


def test_an_exception_of_the_progress_callback_cancels_and_is_raised(tmp_path):
    path = big_recording(tmp_path)

    def fail(fraction):
        raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        vxfile.convert(path, output=tmp_path / "out.csv", progress=fail)
    assert not (tmp_path / "out.csv").exists()


def output_failure(tmp_path, path):
    # A folder where the output's name should be: the output is refused.
    (tmp_path / "run.csv").mkdir()
    return {"output": tmp_path / "run.csv"}


# (case, what is converted, keywords, class, code).
FAILURES = [
    ("missing recording", lambda t: t / "missing.vx", {}, vxfile.InputError, 1),
    ("not a recording", lambda t: _raw(t, b"PK\x03\x04 not a recording at all"), {}, vxfile.InputError, 6),
    ("unknown version", lambda t: _raw(t, b"VX9" + bytes(40)), {}, vxfile.InputError, 5),
    ("output name is a folder", None, {}, vxfile.OutputError, 3),
]


def _raw(folder, data):
    path = folder / "raw.vx"
    path.write_bytes(data)
    return path


@pytest.mark.parametrize("case,source,keywords,kind,code", FAILURES, ids=[f[0] for f in FAILURES])
def test_each_failure_raises_the_class_of_its_side(tmp_path, case, source, keywords, kind, code):
    if source is None:
        path = fx.write_recording(tmp_path, fx.gauge(5))
        keywords = output_failure(tmp_path, path)
    else:
        path = source(tmp_path)
    with pytest.raises(kind) as raised:
        vxfile.convert(path, **keywords)
    assert raised.value.code == code
    assert re.match(r"%d: " % code, raised.value.message)
    assert raised.value.path == str(path)


@pytest.mark.parametrize("keywords,failure", [
    ({"format": "xls"}, ValueError),
    ({"hdf5_compression": 10}, ValueError),
    ({"columns": ["Nothing"]}, KeyError),
    ({"output": "x.csv", "paths": ["a.vx", "b.vx"]}, ValueError),
])
def test_a_request_that_cannot_be_met_is_refused_before_any_work(tmp_path, keywords, failure):
    keywords.setdefault("paths", fx.write_recording(tmp_path, fx.gauge(5)))
    with pytest.raises(failure):
        vxfile.convert(**keywords)
    assert not list(tmp_path.glob("*.xls")) and not list(tmp_path.glob("*.csv"))


def fed_fifo(folder, source):
    """A FIFO that a thread feeds with the bytes of `source`, and its end: the reading end held
    open, as vxconvert holds it, so that the writer need not wait and its bytes stay for the
    conversion's own open."""
    fifo = folder / "pipe.vx"
    os.mkfifo(fifo)
    held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    writing = os.open(fifo, os.O_WRONLY)

    def feed():
        try:
            with os.fdopen(writing, "wb") as stream:
                stream.write(source.read_bytes())
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed, daemon=True)
    writer.start()

    def end():
        os.close(held)
        writer.join(60)
        assert not writer.is_alive()

    return fifo, end


# (example, format, vxfile keywords, the same as vxconvert options): the columns are resolved as
# the conversion reads the header, so a recording that can be read once is read once.
FIFO_CASES = [
    ("actuator_v3", "csv", {"columns": ["Strain", 0, -1]}, ["--columns", "Strain,1,6"]),
    ("strain_bridge_v2", "npy", {"columns": ["Supply", "Strain A"]}, ["--columns", "Supply,Strain A"]),
    ("logger_v4", "csv", {"columns": [2, "Absolute time"], "rows": slice(10, 200, 3)},
     ["--columns", "3,Absolute time", "--slice", "10:200:3"]),
    ("bench_supply_v1", "hdf5", {"columns": "Current", "time_range": "1:2.5"},
     ["--columns", "Current", "--time-range", "1:2.5"]),
]


@pytest.mark.parametrize("example,form,keywords,options", FIFO_CASES, ids=[c[0] for c in FIFO_CASES])
def test_a_fifo_converts_with_columns_as_vxconvert_converts_the_file(tmp_path, example, form, keywords, options):
    source = SOURCE / "examples" / (example + ".vx")
    expected = tmp_path / ("cli." + form)
    done = subprocess.run([fx.VXCONVERT, "-q", "-f", form, "-o", str(expected), *options, str(source)],
                          capture_output=True)
    assert done.returncode == 0, done.stderr
    fifo, end = fed_fifo(tmp_path, source)
    made = tmp_path / ("py." + form)
    try:
        (report,) = vxfile.convert(fifo, format=form, output=made, **keywords)
    finally:
        end()
    assert report.files == [str(made)] and report.rows > 0
    assert made.stat().st_size == expected.stat().st_size
    assert fx.same_output(form, made, expected)


def test_a_column_a_fifo_lacks_is_refused_as_read_refuses_it(tmp_path):
    fifo, end = fed_fifo(tmp_path, SOURCE / "examples" / "logger_v4.vx")
    try:
        with pytest.raises(KeyError, match="no column 'Nothing'"):
            vxfile.convert(fifo, output=tmp_path / "out.csv", columns=["Load", "Nothing"])
    finally:
        end()
    assert not list(tmp_path.glob("out*"))


# (columns, class): a choice that only the recording's header can refuse is refused as its
# conversion reads the header, with the class read() raises; the recordings before it stand. The
# gauge has nine columns, among them Force; the supply five, without Force.
@pytest.mark.parametrize("columns,failure", [(["Time", "Force"], KeyError), ([8], IndexError),
                                             ([-9, 0], IndexError)])
def test_a_choice_the_second_recording_cannot_meet_stops_the_batch_there(tmp_path, columns, failure):
    first = fx.write_recording(tmp_path / "in", fx.gauge(20), "a.vx")
    second = fx.write_recording(tmp_path / "in", fx.supply_v1(20), "b.vx")
    with pytest.raises(failure):
        vxfile.convert([first, second], output_dir=tmp_path / "out", columns=columns)
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["a.csv"]


def test_rows_from_the_end_are_counted_in_each_recording(tmp_path):
    paths = [fx.write_recording(tmp_path / "in", fx.gauge(count), "%d.vx" % count) for count in (50, 120)]
    done = subprocess.run([fx.VXCONVERT, "-q", "-f", "npy", "-o", str(tmp_path / "cli-50.npy"), "--slice", "40:48:3",
                           str(paths[0])], capture_output=True)
    assert done.returncode == 0, done.stderr
    done = subprocess.run([fx.VXCONVERT, "-q", "-f", "npy", "-o", str(tmp_path / "cli-120.npy"), "--slice",
                           "110:118:3", str(paths[1])], capture_output=True)
    assert done.returncode == 0, done.stderr
    reports = vxfile.convert(paths, format="npy", output_dir=tmp_path / "py", rows=slice(-10, -2, 3))
    assert [r.rows for r in reports] == [3, 3]
    for count in (50, 120):
        assert (tmp_path / "py" / ("%d.npy" % count)).read_bytes() == (tmp_path / ("cli-%d.npy" % count)).read_bytes()


def test_two_recordings_of_one_output_are_refused_before_the_second_writes(tmp_path):
    first = fx.write_recording(tmp_path / "in", fx.gauge(20), "a.vx")
    second = fx.write_recording(tmp_path / "in", fx.gauge(30), "a.VX")
    done = subprocess.run([fx.VXCONVERT, "-q", "-o", str(tmp_path / "cli.csv"), str(first)], capture_output=True)
    assert done.returncode == 0, done.stderr
    with pytest.raises(vxfile.Error) as raised:
        vxfile.convert([first, second], output_dir=tmp_path / "out")
    assert raised.value.code == 1
    assert raised.value.path == str(second)
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["a.csv"]
    assert (tmp_path / "out" / "a.csv").read_bytes() == (tmp_path / "cli.csv").read_bytes()


def readme_example():
    text = (SOURCE / "README.md").read_text(encoding="utf-8")
    section = text.split("\n## Python\n", 1)[1].split("\n## ", 1)[0]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_readme_example_runs_as_written(tmp_path, capsys):
    shutil.copy(SOURCE / "examples" / "logger_v4.vx", tmp_path / "logger_v4.vx")
    cwd = os.getcwd()
    os.chdir(tmp_path)
    try:
        exec(compile(readme_example(), "README.md", "exec"), {})
    finally:
        os.chdir(cwd)
    assert capsys.readouterr().out
    assert (tmp_path / "converted" / "logger_v4.npy").exists()
