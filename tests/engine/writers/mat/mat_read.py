"""Reads MAT-files written by the converter with scipy.io.loadmat and prints what it found, one
"key=value" line each, so that the C++ test compares plain text. Texts are printed as the hex of
their UTF-8 bytes, the data matrix as the hex of its little-endian doubles, row after row.

Usage: python3 mat_read.py FILE...
"""

import sys

import numpy
import scipy.io


def text(chars):
    # Character arrays are read as arrays of single characters (chars_as_strings=False), so an
    # empty text is an empty array rather than a special case.
    return "".join(chars.ravel().tolist()).encode("utf-8").hex()


def main():
    for path in sys.argv[1:]:
        contents = scipy.io.loadmat(path, chars_as_strings=False)
        print("file=" + path)
        print("variables=" + ",".join(sorted(k for k in contents if not k.startswith("__"))))
        tarn = contents["tarn"]
        print("shape=%dx%d" % tarn.shape)
        print("fields=" + ",".join(tarn.dtype.names))
        record = tarn[0, 0]
        print("comment=" + text(record["comment"]))
        data = record["data"]
        print("data_type=" + data.dtype.str)
        print("data_shape=%dx%d" % data.shape)
        print("data=" + numpy.ascontiguousarray(data, dtype="<f8").tobytes().hex())
        legend = record["legend"]
        print("legend_shape=%dx%d" % legend.shape)
        for entry in legend.ravel():
            print("legend=" + text(entry))
        print("version=" + text(record["version"]))
        print("timestamp=" + text(record["timestamp"]))


if __name__ == "__main__":
    main()
