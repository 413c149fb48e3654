#!/usr/bin/env python3
"""Runs a Resolve script once against the fake of Resolve (25 fps, a timeline starting at frame
86400) on the job in the current HOME's Documents, and prints what it built as one JSON object:
the result, the stems (track and file name), the video clips and the markers. The workstation's
tests use it on the script and the job file they wrote.

usage: run_resolve_script.py path/to/ZavoStudio_Naar_Resolve.py
"""

import contextlib
import io
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
import fake_resolve  # noqa: E402


def main(argv):
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    fake = fake_resolve.Fake()
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        names = fake_resolve.run_script(argv[0], fake)
    report = {"result": names.get("RESULT"), "printed": out.getvalue(), "stems": [], "video": [], "markers": []}
    if fake.project.timelines:
        timeline = fake.project.timelines[-1]
        for clip in timeline.clips:
            if clip.get("mediaType") == 2:
                report["stems"].append([clip["trackIndex"], os.path.basename(clip["mediaPoolItem"].path),
                                        timeline.track_names.get(("audio", clip["trackIndex"]), "")])
            elif clip.get("mediaType") == 1:
                report["video"].append([clip["trackIndex"], clip["startFrame"], clip["endFrame"], clip["recordFrame"]])
        for frame in sorted(timeline.markers):
            colour, name, note, duration = timeline.markers[frame]
            report["markers"].append([frame, colour, name, note, duration])
    sys.stdout.write(json.dumps(report))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
