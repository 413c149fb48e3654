# Sorvantix belang-cut
#
# Turns a recorded multi-camera show into an edit: open a sync timeline in DaVinci Resolve (V1 =
# CAM 1, V2 = CAM 2 ..., the sound on the audio tracks) and start this script with Workspace >
# Scripts > Edit > Sorvantix_Belang. It makes a NEW timeline "... ZavoCut belang" with cuts on
# counts at a fixed tempo or on the beats it finds in the music itself, and chooses the cameras by
# their stars as AUTO BEAT does, so each camera's screen time follows its stars. The source
# timeline is never changed and no timeline is overwritten.
#
# Sorvantix installs this file and writes its settings into Documents/Sorvantix: belang.json
# (tempo, interval, stars, mask) and plan.json (grid). Python 3.6 or later, standard library only.

import array
import json
import math
import os
import random
import shutil
import subprocess
import sys
import time
import wave

CHOICES = [1, 2, 3, 4, 6, 8, 12, 16, 32]
BACKUP_PRESET = "Sorvantix_render_backup"
SLEEP = time.sleep      # tests replace it
RANDOM = random.random  # uniform in [0, 1)
CHOOSE = random.choice


class BelangError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Files

def _documents():
    # As Sorvantix finds it: the folder that ~/.config/user-dirs.dirs names when it exists,
    # else ~/Documents.
    home = os.path.expanduser("~")
    try:
        with open(os.path.join(home, ".config", "user-dirs.dirs"), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except (OSError, ValueError):
        lines = []
    for line in lines:
        line = line.lstrip()
        if not line.startswith("XDG_DOCUMENTS_DIR") or "=" not in line:
            continue
        value = line.replace("$HOME", home).split("=", 1)[1].strip()
        if value[:1] in ("\"", "'"):
            value = value[1:]
            if value[-1:] in ("\"", "'"):
                value = value[:-1]
        if value and os.path.isabs(value) and os.path.isdir(value):
            return value
    return os.path.join(home, "Documents")


def docs(*parts):
    return os.path.join(_documents(), *parts)


def _read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def _positive(value):
    # A positive finite number, else None (Resolve gives numbers as text).
    if isinstance(value, bool):
        return None
    try:
        n = float(value)
    except (TypeError, ValueError):
        return None
    return n if n > 0 and n == n and n != float("inf") else None


def load_config():
    """Defaults, then belang.json key by key, then what plan.json says."""
    cfg = {"bpm": 150.0, "beats": 4, "random": False, "minBeats": 2, "maxBeats": 8, "stars": [3] * 8,
           "mask": 255, "offsetSec": 0.0}
    belang = _read_json(docs("Sorvantix", "belang.json"))
    if isinstance(belang, dict):
        for key, value in belang.items():
            cfg[key] = value
    plan = _read_json(docs("Sorvantix", "plan.json"))
    if isinstance(plan, dict):
        try:
            grid = plan.get("grid")
            if grid in ("beats", "tellen"):
                cfg["grid"] = grid
            bpm = plan.get("bpm")
            if not isinstance(bpm, bool) and isinstance(bpm, (int, float)) and bpm > 0:
                cfg["bpm"] = float(bpm)
                cfg["planFrom"] = "ZavoLIVE Commando"
                tel1 = plan.get("tel1Sec")
                if not isinstance(tel1, bool) and isinstance(tel1, (int, float)):
                    cfg["tel1Sec"] = float(tel1)
        except Exception:
            pass
    return cfg


def safe_name(name):
    return "".join(c if c.isalnum() else "_" for c in name)


def analysis_folder():
    folder = docs("Sorvantix", "analyse")
    os.makedirs(folder, exist_ok=True)
    return folder


def _executable(path):
    return os.path.isfile(path) and os.access(path, os.X_OK)


def find_ffmpeg():
    """The module's own copy first (checked when it was downloaded), then the instrument's, then
    the system's on the search path; None when there is none."""
    exe = "ffmpeg.exe" if os.name == "nt" else "ffmpeg"
    for product in ("Sorvantix", "ZavoVST"):
        path = docs(product, "tools", "ffmpeg", exe)
        if _executable(path):
            return path
    return shutil.which("ffmpeg")


# ---------------------------------------------------------------------------------------------
# Timeline reading

class CamItem:
    def __init__(self, start, end, left, item, rate):
        self.start, self.end, self.left, self.item, self.rate = start, end, left, item, rate


def _number(value, fallback):
    n = _positive(value)
    return n if n is not None else fallback


def camera_items(timeline, fps, mask):
    """{track: [CamItem sorted by start]} for the taking-part video tracks that have clips."""
    cams = {}
    count = int(timeline.GetTrackCount("video") or 0)
    for t in range(1, min(8, count) + 1):
        if not int(mask) & (1 << (t - 1)):
            continue
        items = []
        for clip in timeline.GetItemListInTrack("video", t) or []:
            item = clip.GetMediaPoolItem()
            if not item:
                continue
            rate = _number(item.GetClipProperty("FPS"), fps)
            items.append(CamItem(clip.GetStart(), clip.GetEnd(), clip.GetLeftOffset(), item, rate))
        items.sort(key=lambda i: i.start)
        if items:
            cams[t] = items
    return cams


def item_at(items, frame):
    for i in items:
        if i.start <= frame < i.end:
            return i
    return None


def interval(cfg):
    if cfg.get("random"):
        a, b = int(cfg.get("minBeats", 2)), int(cfg.get("maxBeats", 8))
        pool = [c for c in CHOICES if min(a, b) <= c <= max(a, b)]
        if pool:
            return CHOOSE(pool)
    return int(cfg.get("beats", 4))


def first_cut(cfg, fps, start, end, beat):
    """Where the first cut falls when cutting on counts."""
    if "tel1Sec" in cfg:
        t1 = cfg["tel1Sec"] * fps
        base = t1 if start - fps <= t1 <= end else start + t1
        bar = 4 * beat
        k = math.ceil((start - base) / bar)
        first = base + k * bar
        if first <= start + 0.5:
            first += bar
        return first
    offset = _positive(cfg.get("offsetSec"))
    if offset:
        return start + offset * fps
    return start


# ---------------------------------------------------------------------------------------------
# Beat analysis

class Energy:
    """Low-passed (150 Hz) energy per 10 ms hop of a sample stream; state carried across feeds."""

    def __init__(self, rate, hop=None):
        self.a = math.exp(-2 * math.pi * 150 / rate)
        self.hop = hop if hop else max(1, int(round(rate / 100.0)))
        self.y = 0.0
        self.acc = 0.0
        self.count = 0
        self.values = []

    def feed(self, samples):
        a, b, hop = self.a, 1 - self.a, self.hop
        y, acc, count, out = self.y, self.acc, self.count, self.values
        for x in samples:
            y = a * y + b * x
            acc += y * y
            count += 1
            if count == hop:
                out.append(acc / hop)
                acc = 0.0
                count = 0
        self.y, self.acc, self.count = y, acc, count
        return out


def energies(samples, rate, hop=None):
    return Energy(rate, hop).feed(samples)


def onset_envelope(values):
    onset = []
    previous = 0.0
    for e in values:
        level = math.log10(e + 1)
        onset.append(max(0.0, level - previous))
        previous = level
    smooth = list(onset)
    for i in range(1, len(onset) - 1):
        smooth[i] = 0.25 * onset[i - 1] + 0.5 * onset[i] + 0.25 * onset[i + 1]
    return smooth


def _samples16(data):
    if len(data) % 2:
        data = data[:-1]
    samples = array.array("h")
    samples.frombytes(data)
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def envelope_from_wav(path):
    """(onset envelope, its rate) of the first channel of a 16-bit WAV, decimated to ~2000 Hz."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise BelangError("wav moet 16 bit zijn")
        rate, channels = w.getframerate(), w.getnchannels()
        step = max(1, rate // 2000)
        hop = max(1, (rate // step) // 100)
        energy = Energy(rate / step, hop)
        while True:
            block = w.readframes(rate * 10)
            if not block:
                break
            samples = _samples16(block)
            energy.feed(samples[0::channels * step])
    return onset_envelope(energy.values), rate / step / hop


def ffmpeg_samples(exe, path, start_sec, duration_sec):
    """Mono 16-bit samples at 2000 Hz of a part of a media file; raises OSError when FFmpeg
    cannot be started."""
    args = [exe, "-v", "error", "-ss", "%.3f" % start_sec, "-t", "%.3f" % duration_sec, "-i", path,
            "-vn", "-ac", "1", "-ar", "2000", "-f", "s16le", "-"]
    flags = 0x08000000 if os.name == "nt" else 0   # CREATE_NO_WINDOW
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                          creationflags=flags)
    return _samples16(done.stdout)


def local_tempo(env, rate):
    """(window centre, beat lag) per 20 s window with a 10 s hop."""
    n = len(env)
    W, H = int(20 * rate), max(1, int(10 * rate))
    lo, hi = int(rate * 60 / 185), int(math.ceil(rate * 60 / 70))
    found = []
    s = 0
    while s < max(1, n - W // 2):
        seg = env[s:s + W]
        if len(seg) > 3 * hi:
            ac = {}
            for lag in range(lo - 1, hi + 2):
                ac[lag] = sum(seg[i] * seg[i - lag] for i in range(lag, len(seg), 2))
            best, best_value = None, 0.0
            for lag in range(lo, hi + 1):
                bpm = 60 * rate / lag
                preference = math.exp(-0.5 * (math.log2(bpm / 135.0) / 0.6) ** 2)
                value = ac[lag] * (0.5 + 0.5 * preference)
                if value > 0 and (best is None or value > best_value):
                    best, best_value = lag, value
            if best is not None:
                half = int(round(best / 2.0))
                for c in (half - 1, half, half + 1):
                    if lo <= c <= hi and ac[c] > 0.5 * ac[best] and 60 * rate / c <= 185:
                        best = c
                        break
                found.append((s + W // 2, best))
        s += H
    return found


def track_beats(env, rate, tempi=None):
    """Beat times in seconds: dynamic programming over the envelope (after Ellis)."""
    if tempi is None:
        tempi = local_tempo(env, rate)
    n = len(env)
    if not tempi or n == 0:
        return []
    lags = [lag for _, lag in tempi]
    filtered = []
    for i in range(len(lags)):
        window = sorted(lags[max(0, i - 2):i + 3])
        filtered.append(window[len(window) // 2])
    centres = [c for c, _ in tempi]
    period = []
    j = 0
    for t in range(n):
        while j + 1 < len(centres) and abs(centres[j + 1] - t) < abs(centres[j] - t):
            j += 1
        period.append(filtered[j])
    mean = sum(env) / n
    score = [0.0] * n
    back = [-1] * n
    log = math.log
    for t in range(n):
        P = period[t]
        first, last = max(0, t - int(1.25 * P)), t - int(0.8 * P)
        best, best_p = None, -1
        if last > 0:
            for p in range(first, last + 1):
                if p >= t:
                    break
                v = score[p] - 100 * log((t - p) / P) ** 2
                if best is None or v > best:
                    best, best_p = v, p
        score[t] = env[t] - 0.5 * mean + (best if best is not None else 0.0)
        back[t] = best_p
    tail = max(0, n - period[n - 1])
    end = tail
    for t in range(tail, n):
        if score[t] > score[end]:
            end = t
    path = []
    t = end
    while t != -1:
        path.append(t)
        t = back[t]
    path.reverse()
    return [t / rate for t in path]


def _fast_path_envelope(timeline, fps, start, end, exe):
    """The envelope from the camera or recorder files through FFmpeg, or None when no track has
    enough sound (or FFmpeg cannot be started)."""
    best, best_cover = None, 0
    for kind in ("video", "audio"):
        for t in range(1, int(timeline.GetTrackCount(kind) or 0) + 1):
            clips, cover = [], 0
            for clip in timeline.GetItemListInTrack(kind, t) or []:
                item = clip.GetMediaPoolItem()
                if not item:
                    continue
                path = item.GetClipProperty("File Path")
                if not path or not _positive(item.GetClipProperty("Audio Ch")):
                    continue
                a, b = max(clip.GetStart(), start), min(clip.GetEnd(), end)
                if b > a:
                    cover += b - a
                clips.append((clip, path))
            if cover > best_cover:
                best, best_cover = clips, cover
    if best is None or best_cover < (end - start) / 2.0:
        return None
    values = [0.0] * (int((end - start) / fps * 100) + 1)
    for clip, path in best:
        a, b = max(clip.GetStart(), start), min(clip.GetEnd(), end)
        if b <= a:
            continue
        samples = ffmpeg_samples(exe, path, (clip.GetLeftOffset() + a - clip.GetStart()) / fps, (b - a) / fps)
        first = int((a - start) / fps * 100)
        for i, v in enumerate(energies(samples, 2000, 20)):
            if 0 <= first + i < len(values):
                values[first + i] = v
    return onset_envelope(values)


def _render_envelope(project, name, start, end):
    """Renders the range to a temporary 16-bit WAV and reads its envelope; None when nothing was
    rendered. The project's render settings come back through a preset."""
    folder = analysis_folder()
    base = safe_name(name)
    n = 1
    while os.path.exists(os.path.join(folder, "%s_audio_v%d.wav" % (base, n))):
        n += 1
    render = "%s_audio_v%d" % (base, n)
    saved = False
    try:
        saved = bool(project.SaveAsNewRenderPreset(BACKUP_PRESET))
    except Exception:
        saved = False
    try:
        project.SetRenderSettings({"SelectAllFrames": False, "MarkIn": start, "MarkOut": end - 1, "TargetDir": folder,
                                   "CustomName": render, "ExportVideo": False, "ExportAudio": True,
                                   "AudioFormat": "wav", "AudioBitDepth": 16, "AudioSampleRate": 48000})
        job = project.AddRenderJob()
        if job:
            if project.StartRendering([job], False):
                waited = 0.0
                while project.IsRenderingInProgress() and waited < 3600:
                    SLEEP(0.5)
                    waited += 0.5
            project.DeleteRenderJob(job)
    finally:
        if saved:
            try:
                project.LoadRenderPreset(BACKUP_PRESET)
                project.DeleteRenderPreset(BACKUP_PRESET)
            except Exception:
                pass
    wav = os.path.join(folder, render + ".wav")
    if not os.path.isfile(wav):
        return None
    try:
        return envelope_from_wav(wav)
    finally:
        try:
            os.remove(wav)
        except OSError:
            pass


def beat_frames(project, timeline, name, fps, start, end):
    """(beat positions in timeline frames, from the cache)."""
    cache = os.path.join(analysis_folder(), safe_name(name) + "_beats.json")
    known = _read_json(cache)
    if (isinstance(known, dict) and known.get("start") == start and known.get("end") == end
            and isinstance(known.get("fps"), (int, float)) and abs(known["fps"] - fps) <= 0.01
            and isinstance(known.get("beats"), list) and known["beats"]):
        return known["beats"], True

    env, rate = None, 100.0
    exe = find_ffmpeg()
    if exe:
        try:
            env = _fast_path_envelope(timeline, fps, start, end, exe)
        except OSError:
            env = None
    if env is None:
        rendered = _render_envelope(project, name, start, end)
        if rendered is None:
            return [], False
        env, rate = rendered
    beats = [start + seconds * fps for seconds in track_beats(env, rate)]
    if beats:
        try:
            with open(cache, "w", encoding="utf-8") as f:
                json.dump({"start": start, "end": end, "fps": fps, "beats": beats}, f)
        except OSError:
            pass
    return beats, False


# ---------------------------------------------------------------------------------------------
# The cut

def cut(cams, stars, fps, start, end, beat, cfg, first_end, beats=None, bi=0):
    """Segments [track, record start, record end, CamItem] and screen time per track."""
    total_stars = float(sum(stars[t] for t in cams))
    want = {t: stars[t] / total_stars for t in cams}
    have = {t: 0 for t in cams}
    tracks = sorted(cams)
    segments = []
    pos, current, grid = start, None, start
    for passes in range(100000):
        if not pos < end - 1:
            break
        if passes == 0 and first_end > pos:
            grid = first_end
        elif beats is not None:
            while grid - pos < 6:
                bi += interval(cfg)
                if bi < len(beats):
                    grid = beats[bi]
                else:
                    grid = end
                    break
        else:
            while grid - pos < min(6, beat / 2.0):
                grid += interval(cfg) * beat
        seg_end = min(end, grid)

        available = [t for t in tracks if item_at(cams[t], int(pos))]
        if not available:
            later = [i.start for t in tracks for i in cams[t] if i.start > pos]
            pos = min(later) if later else end
            current = None
            continue

        total = sum(have.values())
        chosen = None
        if (current in available and total > 16 * beat and want[current] - have[current] / float(total) > 0.06
                and RANDOM() < 0.6):
            chosen = current
        else:
            candidates = [t for t in available if t != current] or available
            weights = []
            for t in candidates:
                share = have[t] / float(total) if total else 0.0
                weights.append(max(0.02, want[t] + 2 * (want[t] - share)) * (0.6 + 0.4 * stars[t] / 5.0))
            r = RANDOM() * sum(weights)
            chosen = candidates[-1]
            for t, w in zip(candidates, weights):
                r -= w
                if r <= 0:
                    chosen = t
                    break

        item = item_at(cams[chosen], int(pos))
        seg_end = min(seg_end, item.end)
        a, b = int(round(pos)), int(round(seg_end))
        previous = segments[-1] if segments else None
        merge = previous is not None and previous[0] == chosen and previous[2] == a and previous[3] is item
        a0 = previous[1] if merge else a
        if item.rate != fps and b > a:
            frames = max(1, int((b - a0) * item.rate / fps + 0.5))
            b = min(b, a0 + int(frames * fps / item.rate))
            if b <= a:
                b = a + 1
        if b > a:
            if merge:
                previous[2] = b
            else:
                segments.append([chosen, a, b, item])
            have[chosen] += b - a
        current = chosen
        pos = b if b > a else seg_end
    return segments, want


def timeline_name(project, source_name):
    base = source_name
    for suffix in (" sync", " Sync", " SYNC"):
        if base.endswith(suffix):
            base = base[:-len(suffix)]
    taken = set()
    for i in range(1, int(project.GetTimelineCount() or 0) + 1):
        timeline = project.GetTimelineByIndex(i)
        if timeline:
            taken.add(timeline.GetName())
    name = base + " ZavoCut belang"
    n = 2
    while name in taken:
        name = "%s ZavoCut belang %d" % (base, n)
        n += 1
    return name


def _create_timeline(pool, name, timecode):
    try:
        made = pool.CreateEmptyTimeline(name, timecode)
    except TypeError:
        made = None
    return made or pool.CreateEmptyTimeline(name)


def build_timeline(project, source, segments, fps, end):
    pool = project.GetMediaPool()
    name = timeline_name(project, source.GetName())
    made = _create_timeline(pool, name, source.GetStartTimecode())
    if not made:
        raise BelangError("Kon geen nieuwe tijdlijn maken")
    project.SetCurrentTimeline(made)
    shift = made.GetStartFrame() - source.GetStartFrame()

    placed, last_end = 0, None
    for _, a, b, item in segments:
        if last_end is not None and item.start <= last_end - shift < a:
            a = last_end - shift
        s0 = (item.left + a - item.start) * item.rate / fps
        s1 = (item.left + b - item.start) * item.rate / fps
        clips = pool.AppendToTimeline([{"mediaPoolItem": item.item, "startFrame": s0, "endFrame": s1, "mediaType": 1,
                                        "trackIndex": 1, "recordFrame": a + shift}])
        if clips:
            placed += 1
            last_end = clips[-1].GetEnd()

    records = []
    tracks = int(source.GetTrackCount("audio") or 0)
    for t in range(1, tracks + 1):
        for clip in source.GetItemListInTrack("audio", t) or []:
            item = clip.GetMediaPoolItem()
            if not item or clip.GetStart() >= end:
                continue
            rate = _number(item.GetClipProperty("FPS"), fps)
            e = min(clip.GetEnd(), end)
            s0 = clip.GetLeftOffset() * rate / fps
            records.append({"mediaPoolItem": item, "startFrame": s0, "endFrame": s0 + (e - clip.GetStart()) * rate / fps,
                            "mediaType": 2, "trackIndex": t, "recordFrame": clip.GetStart() + shift})
    while int(made.GetTrackCount("audio") or 0) < tracks:
        if not made.AddTrack("audio", "stereo"):
            break
    if records:
        pool.AppendToTimeline(records)
    return name, placed


def run(resolve):
    cfg = load_config()
    project = resolve.GetProjectManager().GetCurrentProject() if resolve else None
    source = project.GetCurrentTimeline() if project else None
    if not source:
        return {"error": "Open eerst een sync-tijdlijn"}
    fps = _positive(source.GetSetting("timelineFrameRate")) or _positive(project.GetSetting("timelineFrameRate")) or 25.0
    start, end = source.GetStartFrame(), source.GetEndFrame()
    cams = camera_items(source, fps, cfg.get("mask", 255))
    if not cams:
        return {"error": "Geen camera's gevonden op V1-V8"}
    star_list = cfg.get("stars") if isinstance(cfg.get("stars"), list) else [3] * 8
    stars = {}
    for t in cams:
        try:
            value = int(star_list[t - 1])
        except (IndexError, TypeError, ValueError):
            value = 3
        stars[t] = min(5, max(1, value))
    bpm = _positive(cfg.get("bpm")) or 150.0
    beat = fps * 60 / bpm

    info, beats, bi = "", None, 0
    first_end = first_cut(cfg, fps, start, end, beat)
    if cfg.get("grid") == "beats":
        found, cached = beat_frames(project, source, source.GetName(), fps, start, end)
        if not found:
            return {"error": "Kon de audio van deze tijdlijn niet analyseren (render mislukt)."}
        beats = [b for b in found if start + 3 <= b < end - 3]
        info = "%d beats gevonden" % len(beats) + (" (uit cache)" if cached else "")
        if beats:
            bi = min(len(beats) - 1, max(0, interval(cfg) - 1))
            first_end = beats[bi]

    segments, want = cut(cams, stars, fps, start, end, beat, cfg, first_end, beats, bi)
    name, placed = build_timeline(project, source, segments, fps, end)
    total = float(sum(b - a for _, a, b, _ in segments)) or 1.0
    shares = {}
    for t in cams:
        frames = sum(b - a for c, a, b, _ in segments if c == t)
        shares["V%d" % t] = (round(100 * want[t], 1), round(100 * frames / total, 1))
    return {"timeline": name, "cuts": len(segments), "placed": placed, "shares": shares, "info": info,
            "segments": [(c, a, b) for c, a, b, _ in segments]}


def message(result):
    if "error" in result:
        return "Sorvantix belang-cut: " + result["error"]
    cfg = load_config()
    lines = ["Nieuwe tijdlijn: " + result["timeline"], "Cuts: %d" % result["cuts"]]
    if cfg.get("grid") == "beats":
        lines.append("Geknipt op de beats uit de muziek: " + result["info"])
    else:
        bpm = _positive(cfg.get("bpm")) or 150.0
        lines.append("Geknipt op tellen: %.2f BPM" % bpm
                     + ("  (autoplan uit ZavoLIVE Commando)" if cfg.get("planFrom") else "  (AUTO BEAT)"))
    lines.append("")
    for camera in sorted(result["shares"]):
        target, actual = result["shares"][camera]
        lines.append("%s  doel %s%%   echt %s%%" % (camera, target, actual))
    return "\n".join(lines)


def show(text, names=None):
    print(text)
    names = names if names is not None else globals()
    try:
        fu = names.get("fusion")
        ui = fu.UIManager if fu is not None else None
        if not ui:
            return
        dispatcher = names["bmd"].UIDispatcher(ui)
        window = dispatcher.AddWindow(
            {"ID": "QRTWin", "WindowTitle": "Sorvantix belang-cut", "Geometry": [300, 300, 520, 220]},
            ui.VGroup([ui.Label({"ID": "Text", "Text": text, "WordWrap": True}),
                       ui.Button({"ID": "OK", "Text": "OK"})]))

        def close(event):
            dispatcher.ExitLoop()

        window.On.OK.Clicked = close
        window.On.QRTWin.Close = close
        window.Show()
        dispatcher.RunLoop()
        window.Hide()
    except Exception:
        pass


def main():
    try:
        app = globals().get("resolve")
        if app is None:
            import DaVinciResolveScript
            app = DaVinciResolveScript.scriptapp("Resolve")
        result = run(app)
    except BelangError as e:
        result = {"error": str(e)}
    except Exception as e:
        result = {"error": "Onverwachte fout: " + str(e)}
    show(message(result))
    return result


# Started from Resolve's Scripts menu (or run as a program); imported by a test it does nothing.
if __name__ == "__main__" or "resolve" in globals():
    RESULT = main()
