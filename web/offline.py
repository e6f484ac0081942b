#!/usr/bin/python3
"""Writes the page's service worker: web/page/sw.js with the files it keeps
and the hash of their content, so that a build that changes any file is a
new worker, which replaces the old build's files.

usage: offline.py TEMPLATE OUT WEB_DIR LIST FILE...
  LIST: a file of further names, one a line (the pictures)
"""
import hashlib
import json
import os
import sys


def main():
    template, out, web_dir, listing = sys.argv[1:5]
    names = [os.path.basename(f) for f in sys.argv[5:]]
    with open(listing, encoding="utf-8") as f:
        names += [line.strip() for line in f if line.strip()]
    names = sorted(set(names))
    digest = hashlib.sha256()
    for name in names:
        with open(os.path.join(web_dir, name), "rb") as f:
            digest.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    with open(template, encoding="utf-8") as f:
        text = f.read()
    files = ", ".join(json.dumps(n) for n in ["./"] + names)
    text = text.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", files)
    with open(out + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(out + ".new", out)


if __name__ == "__main__":
    main()
