#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into OUT/<target>/: the
samples of the shared test data (../shared/data) in the form each target
reads, the project's own shipped files, and the hand seeds of fuzz/seeds
(a .hex file there is written as its bytes).

usage: seeds.py SHARED_DATA OUT"""
import glob
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def write(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def copy(out, target, pattern):
    for path in sorted(glob.glob(pattern)):
        with open(path, "rb") as f:
            write(out, target, os.path.basename(path), f.read())


def card_dump(path):
    """A card memory dump "offset: 16 bytes" ("??" for a page not read)."""
    data = bytearray()
    with open(path) as f:
        for line in f:
            m = re.match(r"^([0-9A-Fa-f]+):\s*(.*)$", line.strip())
            if not m:
                continue
            offset = int(m.group(1), 16)
            data.extend(b"\0" * (offset - len(data)))
            data.extend(0 if t == "??" else int(t, 16) for t in m.group(2).split()[:16])
    return bytes(data)


def station_frames(path):
    """The bytes a station sent, one bytes object per line of the capture."""
    lines = []
    with open(path) as f:
        for line in f:
            if line.startswith("STATION->PC"):
                text = line.split(";")[0][len("STATION->PC"):]
                lines.append(bytes(int(t, 16) for t in text.split()))
    return lines


def main():
    shared, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    iof = os.path.join(shared, "iof")
    if os.path.isdir(shared):
        copy(out, "iof_course3", os.path.join(iof, "3.0/examples/CourseData_*.xml"))
        copy(out, "iof_course3", os.path.join(shared, "courses/*.xml"))
        copy(out, "iof_course2", os.path.join(iof, "2.0.3/examples/CourseData_*.xml"))
        copy(out, "iof_entries", os.path.join(iof, "3.0/examples/EntryList*.xml"))
        copy(out, "iof_entries", os.path.join(iof, "3.0/examples/CompetitorList.xml"))
        copy(out, "ocad_variants", os.path.join(shared, "courses/*.txt"))
        si = os.path.join(shared, "epunch/sportident")
        for path in sorted(glob.glob(os.path.join(si, "sportident-js-storage/*.hex"))):
            name = os.path.basename(path)
            kind = 0 if name.startswith("si5") else 1 if name.startswith("si6") else 2
            # Extended protocol, 24-hour reading.
            write(out, "si_card", name, bytes([kind | 4 | 8]) + card_dump(path))
        for path in sorted(glob.glob(os.path.join(si, "*.frames.txt"))):
            frames = station_frames(path)
            inserted = next((f for f in frames if len(f) > 8 and f[1] == 0xE5), None)
            if inserted is None:
                continue
            answer = b"".join(f for f in frames if f is not inserted and len(f) > 3 and f[1] == 0xB1)
            # Extended protocol, an SI5 card; its number; the answer whole.
            write(out, "si_receive", os.path.basename(path), bytes([1]) + inserted[6:9] + b"\0" + answer)
        emit = os.path.join(shared, "epunch/emit")
        for path in sorted(glob.glob(os.path.join(emit, "*.bin"))):
            with open(path, "rb") as f:
                data = f.read()
            reader = 0 if os.path.basename(path).startswith("250") else 1
            write(out, "emit_frames", os.path.basename(path), bytes([reader, 0]) + data)
    else:
        print(f"no shared data at {shared}: the hand seeds only", file=sys.stderr)
    formats = os.path.join(ROOT, "data/Templates")
    copy(out, "archive_persons", os.path.join(formats, "Imports/Persons.csv"))
    copy(out, "archive_persons", os.path.join(ROOT, "tests/archives/data/*.csv"))
    copy(out, "archive_clubs", os.path.join(formats, "Imports/Clubs.csv"))
    for path in sorted(glob.glob(os.path.join(HERE, "seeds/*/*"))):
        target = os.path.basename(os.path.dirname(path))
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.basename(path)
        if name.endswith(".hex"):
            data = bytes.fromhex(data.decode().replace("\n", "").replace(" ", ""))
            name = name[:-4]
        write(out, target, name, data)


main()
