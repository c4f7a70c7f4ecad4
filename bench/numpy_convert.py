"""The NumPy reference: converts a recording of the shape the whole-conversion benchmark makes
(vxgen synth: version 3, every channel "<s16:u16" scaled by 0.001, the default output
specification) to .npy the way someone with NumPy and no converter would: gather each channel's
chunks, view them as records, scale, and np.save one structured array. Prints "ROWS SECONDS".
An OUTPUT of "-" keeps the array in memory: the decoding alone, as vxfile's read() does it.

usage: numpy_convert.py RECORDING OUTPUT.npy
"""

import struct
import sys
import time

import numpy as np


def read_text(data, at):
    (length,) = struct.unpack_from("<H", data, at)
    return bytes(data[at + 2:at + 2 + length]).decode("utf-8", "replace"), at + 2 + length


def column_names(comment, count):
    # The names line the synthetic header carries, "% Time, ch0_0, ...".
    for line in reversed(comment.replace("\r", "\n").split("\n")):
        fields = [f.strip(" \t") for f in line.lstrip("%#/ \t").split(",") if f.strip(" \t")]
        if len(fields) == count:
            return fields
    raise SystemExit("no column names in the header text")


def main(recording, output):
    start = time.perf_counter()
    data = np.fromfile(recording, dtype=np.uint8)
    raw = memoryview(data)
    if bytes(raw[:3]) != b"VX3":
        raise SystemExit("not a version-3 recording")
    (header_length,) = struct.unpack_from("<H", raw, 3)
    channels = raw[14]
    time_offset, time_step = struct.unpack_from("<dd", raw, 23)
    record_spec, at = read_text(raw, 39)
    if record_spec != "<s16:u16":
        raise SystemExit("not the benchmark's record layout")
    for _ in range(channels):
        processing, at = read_text(raw, at)
        if processing != "*0.001:*0.001":
            raise SystemExit("not the benchmark's processing")
    _, at = read_text(raw, at)
    comment, at = read_text(raw, at)
    at += (3 - header_length) & 7

    pieces = [[] for _ in range(channels)]
    while at + 16 <= len(raw):
        channel, length = struct.unpack_from("<II", raw, at)
        pieces[channel].append(data[at + 16:at + 16 + length])
        at += 16 + length + (8 - length % 8) % 8
    record = np.dtype([("first", "<i2"), ("second", "<u2")])
    streams = [np.concatenate(p).view(record) for p in pieces]
    rows = min(len(s) for s in streams)

    names = column_names(comment, 1 + 2 * channels)
    table = np.empty(rows, dtype=[(name, "<f8") for name in names])
    table[names[0]] = time_step * np.arange(rows, dtype=np.float64) + time_offset
    for c, stream in enumerate(streams):
        table[names[1 + 2 * c]] = stream["first"][:rows] * 0.001
        table[names[2 + 2 * c]] = stream["second"][:rows] * 0.001
    if output != "-":
        np.save(output, table)
    print(rows, "%.3f" % (time.perf_counter() - start))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
