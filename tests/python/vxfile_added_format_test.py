"""vxfile built with a format table of the tests' own (csv and tally, files *.tly): the module
offers the added format by its row and refuses the product's others, with no line of it changed."""

import re

import pytest
import vxfile

import conversion_fixture as fx


def test_convert_writes_the_added_format_by_its_name(tmp_path):
    path = fx.write_recording(tmp_path, fx.gauge(12))
    [report] = vxfile.convert(path, format="tally", output_dir=tmp_path / "out")
    assert report.files == [str(tmp_path / "out" / "run.tly")]
    lines = (tmp_path / "out" / "run.tly").read_text().splitlines()
    assert report.rows == 12 and len(lines) == 12
    assert [int(line) for line in lines] == sorted(int(line) for line in lines)


@pytest.mark.parametrize("keywords,refusal", [
    ({"format": "npy"}, "unknown format 'npy' (the formats are csv, tally)"),
    ({"format": "tally", "mat_version": "7.3"}, "mat_version: no format takes it"),
    ({"format": "tally", "csv_delimiter": ";"},
     'csv_header, csv_delimiter, decimal_comma and line_ending need format="csv"'),
])
def test_what_the_table_lacks_is_refused(tmp_path, keywords, refusal):
    path = fx.write_recording(tmp_path, fx.gauge(3))
    with pytest.raises(ValueError, match="^" + re.escape(refusal) + "$"):
        vxfile.convert(path, output_dir=tmp_path / "out", **keywords)
    assert not (tmp_path / "out").exists()


def test_the_docstring_names_the_table_formats():
    assert 'format` is "csv" or "tally";' in vxfile.convert.__doc__
