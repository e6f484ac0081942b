#!/usr/bin/python3
"""Writes FILE.br and FILE.gz beside each FILE: the page's files as a host
sends them to a browser that takes them compressed (Content-Encoding br or
gzip). Both are made the same way every time (no time stamp, no name), so
a rebuild of the same file gives the same bytes.

usage: compress.py FILE...
"""
import gzip
import os
import sys

import brotli


def write(path, data):
    with open(path + ".new", "wb") as out:
        out.write(data)
    os.replace(path + ".new", path)


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        write(path + ".br", brotli.compress(data, quality=11))
        write(path + ".gz", gzip.compress(data, compresslevel=9, mtime=0))


if __name__ == "__main__":
    main()
