"""Recordings read straight into NumPy and pandas, and converted from scripts."""

import os
from typing import IO, Any, Callable, Iterator, NamedTuple, Sequence, Union

import numpy

__version__: str

PathLike = Union[str, bytes, os.PathLike]
ColumnChoice = Union[None, str, int, Sequence[Union[str, int]]]


class Error(Exception):
    """A failure of the reader or the engine."""
    code: int
    message: str
    path: Union[str, None]


class InputError(Error):
    """The recording cannot be opened or read, or it is damaged."""


class OutputError(Error):
    """An output cannot be written or is refused."""


class CancelledError(Error):
    """The conversion was cancelled."""


class DataWarning(UserWarning):
    """The data of a recording ended early (the rows before the end stand), or a conversion wrote no row."""


class Column(NamedTuple):
    name: str
    format: str
    source: str


class TimeBase(NamedTuple):
    step: float
    start: int
    offset: float


class Report(NamedTuple):
    path: str
    files: list[str]
    rows: int
    input_bytes: int
    input_size: Union[int, None]
    data_end: dict[str, Any]
    warning: Union[str, None]


class Recording:
    """A recording open for reading; made by vxfile.open()."""
    @property
    def version(self) -> int: ...
    @property
    def header_text(self) -> str: ...
    @property
    def columns(self) -> list[Column]: ...
    @property
    def time_base(self) -> TimeBase: ...
    @property
    def path(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    def info(self) -> dict[str, Any]: ...
    def __len__(self) -> int: ...
    def read(self, columns: ColumnChoice = None, rows: Union[slice, None] = None,
             time_range: Union[str, None] = None) -> numpy.ndarray: ...
    def blocks(self, rows: int = 65536, columns: ColumnChoice = None, row_slice: Union[slice, None] = None,
               time_range: Union[str, None] = None) -> Iterator[numpy.ndarray]: ...
    def to_pandas(self, columns: ColumnChoice = None, rows: Union[slice, None] = None,
                  time_range: Union[str, None] = None) -> Any: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Recording": ...
    def __exit__(self, *args: Any) -> None: ...


def open(source: Union[PathLike, IO[bytes]]) -> Recording: ...


def convert(paths: Union[PathLike, Sequence[PathLike]], format: str = "csv", output: Union[PathLike, None] = None,
            output_dir: Union[PathLike, None] = None, columns: ColumnChoice = None, rows: Union[slice, None] = None,
            file_size_limit: int = 0, row_count_limit: int = 0, max_output_files: int = 1000,
            hdf5_compression: int = 0, progress: Union[Callable[[float], Any], None] = None,
            time_range: Union[str, None] = None, time_format: str = "seconds", csv_header: str = "verbatim",
            csv_delimiter: str = ",", decimal_comma: bool = False, line_ending: str = "crlf",
            mat_version: Union[str, None] = None, parquet_compression: Union[str, None] = None) -> list[Report]: ...
