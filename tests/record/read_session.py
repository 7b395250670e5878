#!/usr/bin/python3
"""Reads a console recording with the field's own tools and prints it as JSON.

signal.edf goes through MNE's EDF reader (and biosig's, for its annotations), reports.csv through Python's csv module, the
text files (rr.txt, beats.txt, rr-signal.txt) line by line, and the capture through a reading of
its documented layout, so that no file is checked only by the code that wrote it.
"""
import csv
import json
import struct
import sys
from pathlib import Path

import mne


def read_signal(path):
    raw = mne.io.read_raw_edf(path, preload=True, verbose="error")
    channel = raw.ch_names.index("ECG chip")
    # MNE takes a channel's type from an EDF+ label's first word, as EDF+ writes it.
    typed = mne.io.read_raw_edf(path, infer_types=True, verbose="error")
    # MNE gives physical values; the signal's physical and digital ranges are both 0..255.
    samples = [round(value) for value in raw.get_data(picks=[channel])[0]]
    annotations = [
        [float(a["onset"]), a["description"], float(a["duration"])] for a in raw.annotations
    ]
    return {
        "channels": raw.ch_names,
        "types": typed.get_channel_types(),
        "sfreq": raw.info["sfreq"],
        "samples": samples,
        "annotations": annotations,
        "start": raw.info["meas_date"].isoformat() if raw.info["meas_date"] else None,
    }


def read_with_biosig(path):
    """The annotations as biosig reads them, or why it could not: Debian's python3-biosig is
    missing, or biosig refused the file: it takes at most 256 different texts, and its JSON
    does not escape a quote in one."""
    try:
        import biosig
    except ImportError:
        return "python3-biosig is not installed"
    try:
        header = json.loads(biosig.header(str(path)))
    except Exception as error:  # biosig raises its own kinds
        return "biosig: " + str(error)
    return [[float(e["POS"]), e.get("Description", ""), float(e.get("DUR", 0))]
            for e in header.get("EVENT", [])]


def read_capture(path):
    data = path.read_bytes()
    header = b"TAMRIN CAPTURE 1\n"
    if not data.startswith(header):
        raise ValueError("not a capture")
    records, at = [], len(header)
    while at + 13 <= len(data):
        micros, direction, length = struct.unpack_from("<QcI", data, at)
        if at + 13 + length > len(data):
            break
        body = data[at + 13 : at + 13 + length]
        records.append([micros, direction.decode(), body.decode("latin-1")])
        at += 13 + length
    return records


def read_lines(path):
    """The lines of a text file of the recording, which only ever ends after a whole line."""
    text = path.read_text(encoding="ascii")
    if text and not text.endswith("\n"):
        raise ValueError(path.name + " ends inside a line")
    return text.splitlines()


def main():
    folder = Path(sys.argv[1])
    with open(folder / "reports.csv", newline="", encoding="utf-8") as f:
        reports = list(csv.reader(f))
    json.dump(
        {
            "signal": read_signal(folder / "signal.edf"),
            "biosig": read_with_biosig(folder / "signal.edf"),
            "reports": reports,
            "rr": read_lines(folder / "rr.txt"),
            "beats": read_lines(folder / "beats.txt"),
            "rr_signal": read_lines(folder / "rr-signal.txt"),
            "capture": read_capture(folder / "line.capture"),
        },
        sys.stdout,
    )


if __name__ == "__main__":
    main()
