#!/usr/bin/python3
# Reads a compound file with olefile and writes every stream into a
# directory, each named by the hex of its UTF-8 path ("a/b"); prints the
# storages' paths, one a line.
import binascii
import os
import sys

import olefile

ole = olefile.OleFileIO(sys.argv[1])
out = sys.argv[2]
for entry in ole.listdir(streams=True, storages=True):
    path = "/".join(entry)
    kind = ole.get_type(entry)
    if kind == olefile.STGTY_STREAM:
        data = ole.openstream(entry).read()
        with open(os.path.join(out, binascii.hexlify(path.encode()).decode()), "wb") as f:
            f.write(data)
    else:
        print(path)
ole.close()
