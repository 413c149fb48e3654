#!/usr/bin/env python3
"""The beat-cut script (resources/Sorvantix_Belang.py) against a fake of Resolve's scripting
objects: its configuration, the counts and the detected beats (FFmpeg's fast path with a fake and
with Debian's ffmpeg, the render path with 16- and 24-bit WAV files, the cache), the cut, the new
timeline and its dialog. Never a real Resolve.

usage: belang_script_test.py path/to/Sorvantix_Belang.py [unittest arguments]
"""

import contextlib
import importlib.util
import io
import json
import math
import os
import random
import shutil
import stat
import struct
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
import fake_belang  # noqa: E402
import fake_resolve  # noqa: E402

SCRIPT = None
START = 86400


def click_track(path, seconds=30.0, bpm=120.0, rate=48000, width=2, channels=2):
    """A WAV of low thumps (60 Hz, decaying) on every beat."""
    frames = int(seconds * rate)
    period = rate * 60.0 / bpm
    peak = 20000 if width == 2 else 20000 * 256
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        out = bytearray()
        for i in range(frames):
            phase = i % period
            v = 0
            if phase < rate * 0.06:
                v = int(peak * math.exp(-phase / (rate * 0.015)) * math.sin(2 * math.pi * 60 * phase / rate))
            sample = v.to_bytes(width, "little", signed=True)
            out += sample * channels
        w.writeframes(bytes(out))


class BelangTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="zavo_belang_")
        self.saved = {k: os.environ.get(k) for k in ("HOME", "PATH")}
        os.environ["HOME"] = self.home
        self.empty_bin = os.path.join(self.home, "bin")
        os.makedirs(self.empty_bin)
        os.environ["PATH"] = self.empty_bin   # no FFmpeg unless a test gives one
        self.data = os.path.join(self.home, "Documents", "Sorvantix")
        os.makedirs(self.data)
        spec = importlib.util.spec_from_file_location("Sorvantix_Belang", SCRIPT)
        self.m = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(self.m)
        self.m.SLEEP = lambda seconds: None
        rng = random.Random(7)
        self.m.RANDOM = rng.random
        self.m.CHOOSE = rng.choice
        self.fake = fake_belang.Fake()

    def tearDown(self):
        for k, v in self.saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        shutil.rmtree(self.home, ignore_errors=True)

    # Fixtures ----------------------------------------------------------------------------------
    def write(self, name, value):
        with open(os.path.join(self.data, name), "w", encoding="utf-8") as f:
            f.write(value if isinstance(value, str) else json.dumps(value))

    def cameras(self, count=2, length=1500, gap=None, **props):
        items = []
        for t in range(1, count + 1):
            item = self.fake.item("cam%d" % t, **props)
            items.append(item)
            if gap:
                self.fake.source.add("video", t, fake_belang.Clip(self.fake, START, START + gap[0], item))
                self.fake.source.add("video", t, fake_belang.Clip(self.fake, START + gap[1], START + length, item,
                                                                  left=gap[1]))
            else:
                self.fake.source.add("video", t, fake_belang.Clip(self.fake, START, START + length, item))
        return items

    def run_cut(self):
        return self.m.run(self.fake.resolve)

    def fake_ffmpeg(self, folder, samples_file):
        os.makedirs(folder, exist_ok=True)
        exe = os.path.join(folder, "ffmpeg")
        log = os.path.join(self.home, "ffmpeg-args.json")
        with open(exe, "w") as f:
            f.write("#!%s\nimport json, sys\n" % sys.executable)
            f.write("with open(%r, 'a') as log: log.write(json.dumps(sys.argv) + '\\n')\n" % log)
            f.write("sys.stdout.buffer.write(open(%r, 'rb').read())\n" % samples_file)
        os.chmod(exe, os.stat(exe).st_mode | stat.S_IXUSR)
        return exe, log

    def raw_clicks(self, seconds=30.0, bpm=120.0):
        # What FFmpeg gives for a click track: mono s16le at 2000 Hz (plus an odd byte).
        wav = os.path.join(self.home, "clicks2k.wav")
        click_track(wav, seconds, bpm, rate=2000, channels=1)
        with wave.open(wav, "rb") as w:
            data = w.readframes(w.getnframes())
        raw = os.path.join(self.home, "clicks.raw")
        with open(raw, "wb") as f:
            f.write(data + b"\x01")
        return raw

    # Timeline and names ------------------------------------------------------------------------
    def test_new_timeline_names_and_the_source_stays(self):
        self.cameras()
        first = self.run_cut()
        self.assertEqual(first["timeline"], "Show ZavoCut belang")
        self.assertEqual(self.fake.project.current.name, "Show ZavoCut belang")
        self.fake.project.current = self.fake.source
        self.assertEqual(self.run_cut()["timeline"], "Show ZavoCut belang 2")
        self.assertEqual(self.fake.source.records, [])
        self.assertEqual(self.m.timeline_name(self.fake.project, "Gig SYNC"), "Gig ZavoCut belang")
        self.assertEqual(self.m.timeline_name(self.fake.project, "Show"), "Show ZavoCut belang 3")
        made = self.fake.called("MediaPool.CreateEmptyTimeline")
        self.assertEqual(made[0], ("Show ZavoCut belang", "01:00:00:00"))

    def test_mask_and_stars_decide_the_cameras_and_shares(self):
        self.cameras(3)
        self.write("belang.json", {"mask": 5, "stars": [5, 3, 1, 3, 3, 3, 3, 3], "bpm": 150})
        result = self.run_cut()
        used = set(c for c, _, _ in result["segments"])
        self.assertEqual(used, {1, 3})
        self.assertEqual(sorted(result["shares"]), ["V1", "V3"])
        self.assertEqual(result["shares"]["V1"][0], 83.3)
        self.assertEqual(result["shares"]["V3"][0], 16.7)
        text = self.m.message(result)
        self.assertIn("V1  doel 83.3%   echt ", text)
        self.assertIn("V3  doel 16.7%   echt ", text)
        self.assertTrue(text.startswith("Nieuwe tijdlijn: Show ZavoCut belang\nCuts: %d\n" % result["cuts"]))
        self.assertIn("Geknipt op tellen: 150.00 BPM  (AUTO BEAT)\n\nV1", text)
        # Screen time follows the stars over a long show.
        actual = result["shares"]["V1"][1]
        self.assertGreater(actual, 60.0)

    def test_counts_at_120_bpm_and_25_fps(self):
        self.cameras(2, length=3000)
        self.write("belang.json", {"bpm": 120, "beats": 4})
        result = self.run_cut()
        self.assertEqual(12.5, 25 * 60 / 120.0)
        for _, a, b in result["segments"]:
            self.assertEqual((a - START) % 50, 0)
            self.assertTrue((b - START) % 50 == 0 or b == START + 3000)
        self.assertEqual(result["segments"][0][1], START)
        placed = [r for r in self.fake.project.current.records if r["mediaType"] == 1]
        self.assertEqual(len(placed), result["placed"])
        self.assertEqual(placed[0]["recordFrame"], START)

        drawn = set(self.m.interval({"random": True, "minBeats": 8, "maxBeats": 2}) for _ in range(500))
        self.assertEqual(drawn, {2, 3, 4, 6, 8})
        self.assertEqual(self.m.interval({"random": True, "minBeats": 5, "maxBeats": 5, "beats": 6}), 6)

    def test_count_one_from_the_plan(self):
        self.fake = fake_belang.Fake(fps="24")
        self.cameras(2, length=3600)
        self.write("plan.json", {"bpm": 128, "tel1Sec": 10.0})
        cfg = self.m.load_config()
        self.assertEqual(cfg["planFrom"], "ZavoLIVE Commando")
        self.assertEqual(self.m.first_cut(cfg, 24.0, START, START + 3600, 24 * 60 / 128.0), 86415)
        self.assertEqual(self.m.first_cut({"offsetSec": 2.0}, 24.0, START, START + 3600, 10), START + 48)
        self.assertEqual(self.m.first_cut({}, 24.0, START, START + 3600, 10), START)
        result = self.run_cut()
        self.assertEqual(result["segments"][0][1:], (START, 86415))
        self.assertIn("Geknipt op tellen: 128.00 BPM  (autoplan uit ZavoLIVE Commando)", self.m.message(result))

    def test_a_gap_without_cameras_stays_empty(self):
        self.cameras(2, length=1500, gap=(500, 700))
        result = self.run_cut()
        for _, a, b in result["segments"]:
            self.assertFalse(a < START + 700 and b > START + 500, (a, b))
        self.assertTrue(any(a == START + 700 for _, a, _ in result["segments"]))

    def test_a_24p_camera_on_a_25_fps_timeline_ends_on_whole_source_frames(self):
        item24 = self.fake.item("cam24", fps="24")
        self.fake.source.add("video", 1, fake_belang.Clip(self.fake, START, START + 2000, item24))
        self.cameras(0)
        other = self.fake.item("cam2")
        self.fake.source.add("video", 2, fake_belang.Clip(self.fake, START, START + 2000, other))
        self.write("belang.json", {"bpm": 137})
        result = self.run_cut()
        records = [r for r in self.fake.project.current.records if r["mediaType"] == 1]
        for track, a, b in result["segments"]:
            if track == 1:   # a whole number n of 24p frames: int(n * 25 / 24) timeline frames
                self.assertTrue(any(int(n * 25 / 24.0) == b - a for n in range(1, b - a + 2)), (a, b))
        # Each clip starts no later than where the one before it ended: no holes.
        end = None
        for r in records:
            if end is not None:
                self.assertLessEqual(r["recordFrame"], end)
            rate = 24.0 if r["mediaPoolItem"] is item24 else 25.0
            end = r["recordFrame"] + int(round(round(r["endFrame"] - r["startFrame"]) * 25.0 / rate))
        self.assertGreater(result["cuts"], 5)

    def test_audio_tracks_are_copied_unchanged(self):
        self.cameras()
        mix = self.fake.item("mix")
        self.fake.source.add("audio", 1, fake_belang.Clip(self.fake, START, START + 1600, mix, left=10))
        self.fake.source.add("audio", 2, fake_belang.Clip(self.fake, START + 100, START + 400, self.fake.item("vo")))
        self.fake.source.end = START + 1500   # the mix runs past the end: cut there
        self.run_cut()
        made = self.fake.project.current
        self.assertEqual(made.GetTrackCount("audio"), 2)
        audio = [r for r in made.records if r["mediaType"] == 2]
        self.assertEqual([(r["trackIndex"], r["startFrame"], r["endFrame"], r["recordFrame"]) for r in audio],
                         [(1, 10, 1510, START), (2, 0, 300, START + 100)])

    # Errors ------------------------------------------------------------------------------------
    def test_each_error_text(self):
        self.assertEqual(self.m.run(fake_belang.Fake(timeline=False).resolve), {"error": "Open eerst een sync-tijdlijn"})
        self.assertEqual(self.run_cut(), {"error": "Geen camera's gevonden op V1-V8"})
        self.cameras()
        self.write("belang.json", {"mask": 0})
        self.assertEqual(self.run_cut(), {"error": "Geen camera's gevonden op V1-V8"})
        self.write("belang.json", "{broken")
        self.fake.fail.add("MediaPool.CreateEmptyTimeline")
        with self.assertRaises(self.m.BelangError) as e:
            self.run_cut()
        self.assertEqual(str(e.exception), "Kon geen nieuwe tijdlijn maken")
        self.fake.fail.clear()
        self.fake.no_timecode = True   # made with the name alone
        self.assertEqual(self.run_cut()["timeline"], "Show ZavoCut belang")
        self.fake.project.current = self.fake.source
        self.write("plan.json", {"grid": "beats"})
        self.assertEqual(self.run_cut(),
                         {"error": "Kon de audio van deze tijdlijn niet analyseren (render mislukt)."})
        self.assertEqual(self.m.message({"error": "x"}), "Sorvantix belang-cut: x")

    def test_a_24_bit_render_stops_the_script_and_is_deleted(self):
        self.cameras()
        self.write("plan.json", {"grid": "beats"})
        wav24 = os.path.join(self.home, "render24.wav")
        click_track(wav24, seconds=2, width=3)
        self.fake.render_wav = wav24
        self.fake.render_polls = 0
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            names = fake_belang.run_script(SCRIPT, self.fake)
        self.assertEqual(names["RESULT"], {"error": "wav moet 16 bit zijn"})
        self.assertEqual(out.getvalue().strip(), "Sorvantix belang-cut: wav moet 16 bit zijn")
        self.assertTrue(self.fake.rendered)
        self.assertFalse(os.path.exists(self.fake.rendered[0]))

    # Beats ---------------------------------------------------------------------------------------
    def test_render_path_restores_the_render_settings_and_caches_the_beats(self):
        self.cameras(2, length=750)
        self.write("plan.json", {"grid": "beats"})
        wav = os.path.join(self.home, "render.wav")
        click_track(wav, seconds=30)
        self.fake.render_wav = wav
        folder = os.path.join(self.data, "analyse")
        os.makedirs(folder)
        with open(os.path.join(folder, "Show_sync_audio_v1.wav"), "wb") as f:
            f.write(b"someone else's")
        before = dict(self.fake.project.settings)

        result = self.run_cut()
        settings = self.fake.called("Project.SetRenderSettings")[0][0]
        self.assertEqual(settings, {"SelectAllFrames": False, "MarkIn": START, "MarkOut": START + 749,
                                    "TargetDir": folder, "CustomName": "Show_sync_audio_v2", "ExportVideo": False,
                                    "ExportAudio": True, "AudioFormat": "wav", "AudioBitDepth": 16,
                                    "AudioSampleRate": 48000})
        self.assertEqual(self.fake.called("Project.StartRendering"), [(["job1"], False)])
        self.assertEqual(self.fake.presets_while_rendering, {"Sorvantix_render_backup"})
        self.assertEqual(self.fake.project.presets, {})
        self.assertEqual(self.fake.project.settings, before)
        self.assertEqual(self.fake.project.jobs, [])
        self.assertFalse(os.path.exists(self.fake.rendered[0]))
        self.assertTrue(os.path.exists(os.path.join(folder, "Show_sync_audio_v1.wav")))

        cache = json.load(open(os.path.join(folder, "Show_sync_beats.json")))
        self.assertEqual((cache["start"], cache["end"], cache["fps"]), (START, START + 750, 25.0))
        gaps = sorted(b - a for a, b in zip(cache["beats"], cache["beats"][1:]))
        self.assertAlmostEqual(gaps[len(gaps) // 2], 12.5, delta=0.6)
        self.assertRegex(result["info"], r"^\d+ beats gevonden$")
        self.assertIn("Geknipt op de beats uit de muziek: " + result["info"], self.m.message(result))
        # Cuts fall on detected beats.
        beats = set(int(round(b)) for b in cache["beats"])
        for _, a, _ in result["segments"][1:]:
            self.assertIn(a, beats)

        # The second run takes the cache and renders nothing.
        self.fake.project.current = self.fake.source
        renders = len(self.fake.called("Project.StartRendering"))
        again = self.run_cut()
        self.assertTrue(again["info"].endswith(" (uit cache)"))
        self.assertEqual(len(self.fake.called("Project.StartRendering")), renders)

    def test_fast_path_arguments_and_where_ffmpeg_is_found(self):
        self.cameras(2, length=750, path="/media/cam.mov", channels="0")   # cameras without sound
        a1 = self.fake.item("rec", path="/media/recorder.wav", channels="2")
        self.fake.source.add("audio", 1, fake_belang.Clip(self.fake, START, START + 750, a1, left=50))
        self.write("plan.json", {"grid": "beats"})
        raw = self.raw_clicks()
        exe, log = self.fake_ffmpeg(os.path.join(self.data, "tools", "ffmpeg"), raw)
        self.assertEqual(self.m.find_ffmpeg(), exe)

        result = self.run_cut()
        args = [json.loads(line) for line in open(log)]
        self.assertEqual(args, [[exe, "-v", "error", "-ss", "2.000", "-t", "30.000", "-i", "/media/recorder.wav",
                                 "-vn", "-ac", "1", "-ar", "2000", "-f", "s16le", "-"]])
        self.assertEqual(self.fake.called("Project.StartRendering"), [])
        self.assertRegex(result["info"], r"^\d+ beats gevonden$")
        self.assertGreater(int(result["info"].split()[0]), 40)

        # The module's copy first, then the instrument's; an old ZavoPanelLive copy never.
        shutil.rmtree(os.path.join(self.data, "tools"))
        old, _ = self.fake_ffmpeg(os.path.join(self.home, "Documents", "ZavoPanelLive", "tools", "ffmpeg"), raw)
        self.assertIsNone(self.m.find_ffmpeg())
        vst, _ = self.fake_ffmpeg(os.path.join(self.home, "Documents", "ZavoVST", "tools", "ffmpeg"), raw)
        self.assertEqual(self.m.find_ffmpeg(), vst)
        os.environ["PATH"] = os.path.dirname(old)
        os.remove(vst)
        self.assertEqual(self.m.find_ffmpeg(), old)   # found only as the system's, on the search path

    def test_debian_ffmpeg_decodes_a_click_track_for_the_fast_path(self):
        ffmpeg = shutil.which("ffmpeg", path="/usr/bin:/bin")
        if not ffmpeg:
            self.skipTest("no ffmpeg")
        os.environ["PATH"] = os.path.dirname(ffmpeg)
        wav = os.path.join(self.home, "show.wav")
        click_track(wav, seconds=32)
        self.cameras(2, length=800, path=wav, channels="2")
        self.write("plan.json", {"grid": "beats", "bpm": 100})
        result = self.run_cut()
        cache = json.load(open(os.path.join(self.data, "analyse", "Show_sync_beats.json")))
        gaps = sorted(b - a for a, b in zip(cache["beats"], cache["beats"][1:]))
        self.assertAlmostEqual(gaps[len(gaps) // 2], 12.5, delta=0.6)
        self.assertEqual(self.fake.called("Project.StartRendering"), [])
        self.assertGreater(result["cuts"], 3)

    def test_envelope_and_tracker_on_a_click_train(self):
        env = [0.0] * 3000
        for i in range(20, 3000, 50):   # 120 BPM at 100 values a second
            env[i] = 1.0
        tempi = self.m.local_tempo(env, 100.0)
        self.assertEqual([lag for _, lag in tempi], [50, 50])
        beats = self.m.track_beats(env, 100.0, tempi)
        gaps = set(round(b - a, 6) for a, b in zip(beats, beats[1:]))
        self.assertEqual(gaps, {0.5})
        self.assertEqual(self.m.onset_envelope([0.0, 99.0, 99.0, 0.0]), [0.0, 1.0, 0.5, 0.0])
        self.assertEqual(self.m.energies([1.0] * 25, 2000.0), [self.m.energies([1.0] * 20, 2000.0)[0]])
        self.assertEqual(self.m.track_beats([0.0] * 100, 100.0), [])

    # Dialog --------------------------------------------------------------------------------------
    def test_the_result_dialog_and_the_module_fallback(self):
        self.cameras()
        self.fake.render_polls = 0
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            names = fake_belang.run_script(SCRIPT, self.fake)
        text = out.getvalue().rstrip("\n")
        self.assertTrue(text.startswith("Nieuwe tijdlijn: Show ZavoCut belang\nCuts: "))
        window = self.fake.windows[0]
        self.assertEqual(window.properties, {"ID": "QRTWin", "WindowTitle": "Sorvantix belang-cut",
                                             "Geometry": [300, 300, 520, 220]})
        label, button = window.layout["VGroup"]
        self.assertEqual(label["Label"], {"ID": "Text", "Text": text, "WordWrap": True})
        self.assertEqual(button["Button"], {"ID": "OK", "Text": "OK"})
        self.assertIn("Close", window.On.QRTWin.handlers)
        self.assertTrue(window.hidden)
        self.assertIn("timeline", names["RESULT"])

        # Started outside the Scripts menu: Resolve through DaVinciResolveScript.
        other = fake_belang.Fake(ui=False)
        other.source.add("video", 1, fake_belang.Clip(other, START, START + 300, other.item("c")))
        fake_resolve.CURRENT = other
        sys.path.insert(0, fake_resolve.MODULES)
        sys.modules.pop("DaVinciResolveScript", None)
        names = {"__name__": "__main__", "__builtins__": __builtins__}
        with contextlib.redirect_stdout(io.StringIO()):
            with open(SCRIPT, encoding="utf-8") as f:
                exec(compile(f.read(), SCRIPT, "exec"), names)
        self.assertEqual(names["RESULT"]["timeline"], "Show ZavoCut belang")
        self.assertEqual(other.called("DaVinciResolveScript.scriptapp"), [("Resolve",)])

    def test_importing_runs_nothing(self):
        self.assertFalse(hasattr(self.m, "RESULT"))
        self.assertEqual(self.fake.calls, [])


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
