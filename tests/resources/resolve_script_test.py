#!/usr/bin/env python3
"""The Resolve script (resources/ZavoStudio_Naar_Resolve.py) against the fake of Resolve's
scripting objects: the timeline it builds from a job, its frame arithmetic, its failures and its
summary window. Never a real Resolve.

usage: resolve_script_test.py path/to/ZavoStudio_Naar_Resolve.py [unittest arguments]
"""

import contextlib
import io
import json
import os
import py_compile
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
import fake_resolve  # noqa: E402

SCRIPT = None

SUMMARY = ("Nieuwe tijdlijn: Lied ZavoStudio\n"
           "A1 = mix, A2.. = 2 stems (uit)\n"
           "2 videoclips op V1..\n"
           "16 markers (secties + knip-raster)\n"
           "Tempo 150.00 BPM @ 25.000 fps")


class ScriptTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="zavo_resolve_")
        self.saved_home = os.environ.get("HOME")
        os.environ["HOME"] = self.home
        self.documents = os.path.join(self.home, "Documents")
        os.makedirs(os.path.join(self.documents, "ZavoStudio"))

    def tearDown(self):
        if self.saved_home is None:
            del os.environ["HOME"]
        else:
            os.environ["HOME"] = self.saved_home
        shutil.rmtree(self.home, ignore_errors=True)

    def touch(self, *parts):
        path = os.path.join(self.home, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"RIFF")
        return path

    # The song of the edge cases: 150 BPM over 64 bars, sections at bars 0, 16 and 48, three
    # stems of which the second is missing, one video used twice and one that is missing.
    def job(self, **changes):
        folder = os.path.join(self.documents, "ZavoStudio", "Resolve", "Lied x01")
        job = {
            "name": "Lied",
            "mix": self.touch(folder, "Lied mix.wav"),
            "stems": [self.touch(folder, "stems", "01 Bas.wav"), os.path.join(folder, "stems", "02 Weg.wav"),
                      self.touch(folder, "stems", "03 Lead.wav")],
            "bpm": 150.0,
            "bars": 64,
            "markerEveryBars": 4,
            "sections": [{"name": "Intro", "start": 0, "len": 16, "colour": 9},
                         {"name": "Drop", "start": 16, "len": 32, "colour": 3},
                         {"name": "Outro", "start": 48, "len": 16, "colour": -1}],
            "video": [{"file": self.touch("film.mp4"), "start": 8, "len": 4, "offset": 2.5, "track": 1},
                      {"file": os.path.join(self.home, "weg.mp4"), "start": 0, "len": 4, "offset": 0, "track": 1},
                      {"file": os.path.join(self.home, "film.mp4"), "start": 0, "len": 2, "offset": 0.5, "track": 2}],
            "folder": folder,
        }
        job.update(changes)
        return job

    def write_job(self, job, documents=None):
        path = os.path.join(documents or self.documents, "ZavoStudio", "resolve.json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\r\n") as f:
            f.write(json.dumps(job, indent=2) if not isinstance(job, str) else job)

    def run_script(self, fake, with_resolve=True):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            names = fake_resolve.run_script(SCRIPT, fake, with_resolve)
        return names, out.getvalue()

    def timeline(self, fake, index=-1):
        return fake.project.timelines[index]

    def test_builds_the_timeline_of_the_job(self):
        self.write_job(self.job())
        fake = fake_resolve.Fake(clip_fps={"film.mp4": "25.000"})
        names, printed = self.run_script(fake)
        tl = self.timeline(fake)
        self.assertEqual(tl.name, "Lied ZavoStudio")
        self.assertIs(fake.project.current, tl)
        self.assertEqual(names["RESULT"], {"timeline": "Lied ZavoStudio", "fps": 25.0, "stems": 2, "markers": 16,
                                           "bpm": 150.0, "video": 2, "grid": 13})

        # The media land in the bin "ZavoStudio", made once; the mix makes the timeline.
        self.assertEqual(fake.called("MediaPool.AddSubFolder"), [("Master", "ZavoStudio")])
        self.assertEqual(fake.called("MediaPool.SetCurrentFolder"), [("ZavoStudio",)])
        imported = [os.path.basename(a[0][0]) for a in fake.called("MediaPool.ImportMedia")]
        self.assertEqual(imported, ["Lied mix.wav", "01 Bas.wav", "03 Lead.wav", "film.mp4"])
        self.assertEqual(fake.called("MediaPool.CreateTimelineFromClips")[0][1][0], self.job()["mix"])

        # Stems on A2 and A3 (the missing second one skipped), named and off; the mix on A1.
        audio = [c for c in tl.clips if c.get("mediaType") == 2]
        self.assertEqual([(c["trackIndex"], os.path.basename(c["mediaPoolItem"].path), c["recordFrame"]) for c in audio],
                         [(2, "01 Bas.wav", 86400), (3, "03 Lead.wav", 86400)])
        self.assertEqual(fake.called("Timeline.AddTrack")[:2], [("audio", "stereo"), ("audio", "stereo")])
        self.assertEqual(tl.track_names, {("audio", 2): "01 Bas", ("audio", 3): "03 Lead", ("audio", 1): "ZavoStudio mix"})
        self.assertEqual(tl.disabled, {("audio", 2), ("audio", 3)})

        # Video: offset 2.5 s at 25 fps is source frame 62 (the half to the even neighbour), four
        # bars of 1.6 s are 160 frames, bar 8 lies 320 frames into the timeline; the second use
        # of the file is not imported again and goes onto V2, which is added.
        video = [(c["trackIndex"], c["startFrame"], c["endFrame"], c["recordFrame"]) for c in tl.clips
                 if c.get("mediaType") == 1]
        self.assertEqual(video, [(1, 62, 221, 86720), (2, 12, 91, 86400)])
        self.assertEqual(fake.called("Timeline.AddTrack")[2:], [("video", None)])

        # Sections: 40 frames a bar; colour 9 is "Green", -1 is "Red".
        self.assertEqual(tl.markers[0], ("Green", "Intro", "ZavoStudio sectie, 16 maten", 640))
        self.assertEqual(tl.markers[640], ("Yellow", "Drop", "ZavoStudio sectie, 32 maten", 1280))
        self.assertEqual(tl.markers[1920], ("Red", "Outro", "ZavoStudio sectie, 16 maten", 640))
        grid = sorted((f, m[1]) for f, m in tl.markers.items() if m[0] == "Cream")
        expected = [(b * 40, "maat " + str(b + 1)) for b in range(4, 64, 4) if b not in (16, 48)]
        self.assertEqual(grid, expected)
        self.assertEqual(grid[0], (160, "maat 5"))
        self.assertEqual(grid[-1], (2400, "maat 61"))
        self.assertTrue(all(m[2:] == ("ZavoStudio knip-raster", 1) for m in tl.markers.values() if m[0] == "Cream"))

        # The tempo file for the live module, on one line, its keys in order.
        with open(os.path.join(self.documents, "Sorvantix", "plan-zavodaw.json"), encoding="utf-8") as f:
            self.assertEqual(f.read(), '{"grid": "tellen", "bpm": 150.0, "tel1Sec": 0.0, '
                                       '"timeline": "Lied ZavoStudio", "from": "ZavoStudio"}')

        # The five-line summary, printed and in the window.
        self.assertEqual(printed, SUMMARY + "\n")
        window = fake.windows[0]
        self.assertEqual(window.properties, {"ID": "ZDWin", "WindowTitle": "ZavoStudio naar Resolve",
                                             "Geometry": [300, 300, 520, 220]})
        label, button = window.layout["VGroup"]
        self.assertEqual(label["Label"], {"ID": "Text", "Text": SUMMARY, "WordWrap": True})
        self.assertEqual(button["Button"], {"ID": "OK", "Text": "OK"})
        self.assertIn("Close", window.On.ZDWin.handlers)
        self.assertTrue(window.shown and window.hidden)
        self.assertEqual([c[0] + "." + c[1] for c in fake.calls][-3:], ["Dispatcher.RunLoop", "Dispatcher.ExitLoop",
                                                                          "Window.Hide"])

    def test_two_runs_make_two_timelines_and_change_neither(self):
        self.write_job(self.job())
        fake = fake_resolve.Fake(timelines=["Lied ZavoStudio 2"])
        self.run_script(fake)
        first = self.timeline(fake)
        markers = dict(first.markers)
        clips = len(first.clips)
        names, _ = self.run_script(fake)
        self.assertEqual([t.name for t in fake.project.timelines],
                         ["Lied ZavoStudio 2", "Lied ZavoStudio", "Lied ZavoStudio 3"])
        self.assertEqual(names["RESULT"]["timeline"], "Lied ZavoStudio 3")
        self.assertEqual(first.markers, markers)
        self.assertEqual(len(first.clips), clips)
        self.assertEqual(len(fake.called("MediaPool.AddSubFolder")), 1)   # the bin is found the second time
        self.assertEqual(len(fake.project.pool.root.subfolders[0].items), 8)   # everything imported again

        # The helpers alone: a free name, and the bin falling back to the root folder.
        self.assertEqual(names["free_name"](fake.project, "Nieuw"), "Nieuw")
        fake.fail.add("MediaPool.AddSubFolder")
        self.assertIs(names["bin_folder"](fake.project.pool, "Anders"), fake.project.pool.root)

    def test_failures_give_their_message_and_stop(self):
        cases = [
            ("no project", dict(project=False), None, "Open eerst een project in Resolve."),
            ("mix missing", {}, "mix", "De mix is niet gevonden: "),
            ("mix refused", {}, "refuse", "Resolve kon de mix niet importeren."),
            ("no timeline", {}, "MediaPool.CreateTimelineFromClips", "Kon geen nieuwe tijdlijn maken."),
            ("broken call", {}, "!Timeline.GetStartFrame", "Onverwachte fout: Timeline.GetStartFrame kapot"),
        ]
        for title, options, failure, text in cases:
            with self.subTest(title):
                job = self.job()
                if failure == "mix":
                    job["mix"] = os.path.join(self.home, "weg", "Lied mix.wav")
                    text += job["mix"]
                self.write_job(job)
                fake = fake_resolve.Fake(**options)
                if failure == "refuse":
                    fake.refuse.add(job["mix"])
                elif failure and failure.startswith("!"):
                    fake.broken.add(failure[1:])
                elif failure:
                    fake.fail.add(failure)
                names, printed = self.run_script(fake)
                self.assertEqual(printed, "ZavoStudio naar Resolve: " + text + "\n")
                self.assertEqual(fake.windows[0].layout["VGroup"][0]["Label"]["Text"], "ZavoStudio naar Resolve: " + text)
                if failure is None or failure == "mix":
                    self.assertEqual(fake.called("MediaPool.ImportMedia"), [])
                self.assertFalse(os.path.exists(os.path.join(self.documents, "Sorvantix")))

    def test_a_missing_or_broken_job_is_an_unexpected_error(self):
        for title, text in [("missing", None), ("broken", '{"name": "Lied", "mix": '), ("not an object", "[1, 2]"),
                            ("not utf-8", "{\"name\": \"\xff\"}")]:
            with self.subTest(title):
                path = os.path.join(self.documents, "ZavoStudio", "resolve.json")
                if os.path.exists(path):
                    os.remove(path)
                if text is not None:
                    with open(path, "wb") as f:
                        f.write(text.encode("latin-1"))
                fake = fake_resolve.Fake()
                _, printed = self.run_script(fake)
                self.assertTrue(printed.startswith("ZavoStudio naar Resolve: Onverwachte fout: "), printed)
                self.assertEqual(fake.project.timelines, [])

    def test_skipped_steps_only_show_in_the_counts(self):
        # Appends, names, markers and the tempo file may all fail: the timeline still stands.
        self.write_job(self.job())
        fake = fake_resolve.Fake()
        fake.fail.update({"MediaPool.AppendToTimeline", "Timeline.AddMarker", "Timeline.AddTrack"})
        fake.broken.update({"Timeline.SetTrackName", "Item.GetClipProperty"})
        with open(os.path.join(self.documents, "Sorvantix"), "w") as f:
            f.write("geen map")
        names, printed = self.run_script(fake)
        self.assertEqual(names["RESULT"]["stems"], 0)
        self.assertEqual(names["RESULT"]["video"], 0)
        self.assertEqual(printed.splitlines()[1:4], ["A1 = mix, A2.. = 0 stems (uit)", "0 videoclips op V1..",
                                                     "0 markers (secties)"])

        # Resolve refusing a track: the stems that need it are not placed, and the script ends.
        self.write_job(self.job(markerEveryBars=0))
        fake = fake_resolve.Fake()
        fake.fail.add("Timeline.AddTrack")
        names, printed = self.run_script(fake)
        self.assertEqual((names["RESULT"]["stems"], names["RESULT"]["video"], names["RESULT"]["markers"]), (0, 1, 3))
        self.assertIn("3 markers (secties)\n", printed)

    def test_frame_rates_and_missing_fields(self):
        # The timeline's rate, else the project's, else 25; a job without name, tempo or grid.
        job = {"mix": self.job()["mix"], "sections": [{"name": "A", "start": 3, "len": 1, "colour": 0}]}
        self.write_job(job)
        for fails, fps in [(set(), "23.976"), ({"Timeline.GetSetting"}, "24"),
                           ({"Timeline.GetSetting", "Project.GetSetting"}, None)]:
            with self.subTest(fps):
                fake = fake_resolve.Fake(fps="23.976", project_fps="24")
                fake.fail.update(fails)
                names, printed = self.run_script(fake)
                result = names["RESULT"]
                self.assertEqual(result["timeline"], "ZavoStudio ZavoStudio")
                self.assertEqual(result["bpm"], 120.0)
                self.assertEqual(result["fps"], float(fps) if fps else 25.0)
                # At 120 BPM bar 3 starts at 6 s: frames 143.856 (144), 144 and 150.
                self.assertEqual(list(self.timeline(fake).markers), [round(6 * result["fps"])])
                self.assertIn("1 markers (secties)\n", printed)
                self.assertTrue(printed.endswith("Tempo 120.00 BPM @ %.3f fps\n" % result["fps"]))

    def test_documents_follow_the_user_dirs_file(self):
        elsewhere = os.path.join(self.home, "Dokumente")
        os.makedirs(os.path.join(self.home, ".config"))
        os.makedirs(elsewhere)
        conf = os.path.join(self.home, ".config", "user-dirs.dirs")
        for line, documents in [('XDG_DOCUMENTS_DIR="$HOME/Dokumente"', elsewhere),
                                ('XDG_DOCUMENTS_DIR="$HOME/Bestaat niet"', self.documents),
                                ("# XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", self.documents)]:
            with self.subTest(line):
                with open(conf, "w") as f:
                    f.write("XDG_MUSIC_DIR=\"$HOME/Muziek\"\n" + line + "\n")
                fake = fake_resolve.Fake()
                names, _ = self.run_script(fake)
                self.assertEqual(names["docs"]("ZavoStudio", "resolve.json"),
                                 os.path.join(documents, "ZavoStudio", "resolve.json"))
        self.write_job(self.job(), documents=elsewhere)
        with open(conf, "w") as f:
            f.write('XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n')
        names, _ = self.run_script(fake_resolve.Fake())
        self.assertEqual(names["RESULT"]["timeline"], "Lied ZavoStudio")
        self.assertTrue(os.path.isfile(os.path.join(elsewhere, "Sorvantix", "plan-zavodaw.json")))

    def test_started_outside_resolve_and_without_a_window(self):
        self.write_job(self.job())
        # No resolve object: DaVinciResolveScript.scriptapp("Resolve"), found on the path.
        fake = fake_resolve.Fake(ui=False)
        names, printed = self.run_script(fake, with_resolve=False)
        self.assertEqual(fake.calls[0], ("DaVinciResolveScript", "scriptapp", ("Resolve",)))
        self.assertEqual(names["RESULT"]["timeline"], "Lied ZavoStudio")
        self.assertTrue(printed.startswith("Nieuwe tijdlijn: Lied ZavoStudio\n"))
        self.assertEqual(fake.windows, [])

        # A user-interface manager that is not there, or fails: the printed message remains.
        for broken in ["bmd.UIDispatcher", "Dispatcher.AddWindow"]:
            fake = fake_resolve.Fake()
            fake.broken.add(broken)
            _, printed = self.run_script(fake)
            self.assertTrue(printed.startswith("Nieuwe tijdlijn: Lied ZavoStudio 2\n") or
                            printed.startswith("Nieuwe tijdlijn: Lied ZavoStudio\n"))
        fake = fake_resolve.Fake(ui="no manager")
        _, printed = self.run_script(fake)
        self.assertEqual(fake.windows, [])
        self.assertEqual(len(printed.splitlines()), 5)

    def test_compiles_as_python_3(self):
        target = os.path.join(self.home, "script.pyc")
        py_compile.compile(SCRIPT, cfile=target, doraise=True)
        self.assertTrue(os.path.isfile(target))
        with open(SCRIPT, "rb") as f:
            text = f.read()
        text.decode("ascii")   # plain text: no encoding question for Resolve's interpreter
        self.assertNotIn(b"\r", text)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
