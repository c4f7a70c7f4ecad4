"""Reads a recording with the vxfile module and prints "ROWS SECONDS": whole into one array with
read(), or, given a number of rows, block by block with blocks(), keeping no block.

usage: vxfile_read.py RECORDING [BLOCK_ROWS]
"""

import sys
import time

import vxfile


def main(recording, block_rows=None):
    start = time.perf_counter()
    with vxfile.open(recording) as rec:
        if block_rows is None:
            rows = len(rec.read())
        else:
            rows = sum(len(block) for block in rec.blocks(int(block_rows)))
    print(rows, "%.3f" % (time.perf_counter() - start))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
