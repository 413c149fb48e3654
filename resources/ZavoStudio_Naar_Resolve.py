# ZavoStudio naar Resolve
#
# Builds a new timeline in the open DaVinci Resolve project from the latest ZavoStudio hand-off
# (Documents/ZavoStudio/resolve.json): the mix on audio track 1, the stems on the next audio
# tracks (switched off), the video clips of the ZavoStudio video tracks on the video tracks, a
# marker for every section and, when chosen, one every few bars. Existing timelines are never
# changed. Start it in Resolve with Workspace > Scripts > Edit > ZavoStudio_Naar_Resolve while a
# project is open. ZavoStudio writes this file; Python 3.6 or later, standard library only.

import collections
import json
import os

COLOURS = ["Sand", "Green", "Cyan", "Yellow", "Pink", "Purple", "Lemon", "Red"]


def _documents():
    # As ZavoStudio finds it: the folder that ~/.config/user-dirs.dirs names when it exists,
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


def _number(value):
    # A positive number from a setting or property (which Resolve gives as text), else None.
    try:
        n = float(value)
    except (TypeError, ValueError):
        return None
    return n if n > 0 and n == n and n != float("inf") else None


def _frame(value):
    # The nearest whole frame, a half going to the even neighbour.
    return int(round(value))


def _quietly(call):
    try:
        call()
    except Exception:
        pass


def free_name(project, base):
    taken = set()
    for i in range(1, int(project.GetTimelineCount() or 0) + 1):
        timeline = project.GetTimelineByIndex(i)
        if timeline:
            taken.add(timeline.GetName())
    name = base
    n = 2
    while name in taken:
        name = base + " " + str(n)
        n += 1
    return name


def bin_folder(pool, name):
    root = pool.GetRootFolder()
    for folder in root.GetSubFolderList() or []:
        if folder.GetName() == name:
            return folder
    made = pool.AddSubFolder(root, name)
    return made if made else root


def _add_tracks(timeline, kind, count, subtype=None):
    # Adds tracks until the timeline has count of them; stops when Resolve refuses one.
    while int(timeline.GetTrackCount(kind) or 0) < count:
        added = timeline.AddTrack(kind, subtype) if subtype else timeline.AddTrack(kind)
        if not added:
            return


def _write_tempo_file(bpm, timeline_name):
    plan = collections.OrderedDict()
    plan["grid"] = "tellen"
    plan["bpm"] = bpm
    plan["tel1Sec"] = 0.0
    plan["timeline"] = timeline_name
    plan["from"] = "ZavoStudio"
    folder = docs("Sorvantix")
    if not os.path.isdir(folder):
        os.makedirs(folder)
    target = os.path.join(folder, "plan-zavodaw.json")
    temp = target + ".part"
    with open(temp, "w", encoding="utf-8") as f:
        f.write(json.dumps(plan))
    os.replace(temp, target)


def run(resolve):
    with open(docs("ZavoStudio", "resolve.json"), encoding="utf-8") as f:
        job = json.load(f)
    project = resolve.GetProjectManager().GetCurrentProject()
    if not project:
        return {"error": "Open eerst een project in Resolve."}

    pool = project.GetMediaPool()
    mix = job.get("mix") or ""
    if not mix or not os.path.isfile(mix):
        return {"error": "De mix is niet gevonden: " + str(mix)}

    pool.SetCurrentFolder(bin_folder(pool, "ZavoStudio"))
    imported = pool.ImportMedia([mix])
    if not imported:
        return {"error": "Resolve kon de mix niet importeren."}
    mix_item = imported[0]

    stems = []
    for path in job.get("stems") or []:
        if os.path.isfile(path):
            items = pool.ImportMedia([path])
            if items:
                stems.append((items[0], path))

    name = free_name(project, (job.get("name") or "ZavoStudio") + " ZavoStudio")
    timeline = pool.CreateTimelineFromClips(name, [mix_item])
    if not timeline:
        return {"error": "Kon geen nieuwe tijdlijn maken."}
    project.SetCurrentTimeline(timeline)
    start = int(timeline.GetStartFrame() or 0)
    fps = (_number(timeline.GetSetting("timelineFrameRate")) or _number(project.GetSetting("timelineFrameRate"))
           or 25.0)

    stems_placed = 0
    for k, (item, path) in enumerate(stems):
        track = k + 2
        _add_tracks(timeline, "audio", track, "stereo")
        clip = {"mediaPoolItem": item, "mediaType": 2, "trackIndex": track, "recordFrame": start}
        if pool.AppendToTimeline([clip]):
            stems_placed += 1
            title = os.path.splitext(os.path.basename(path))[0]
            _quietly(lambda: timeline.SetTrackName("audio", track, title))
            _quietly(lambda: timeline.SetTrackEnable("audio", track, False))
    _quietly(lambda: timeline.SetTrackName("audio", 1, "ZavoStudio mix"))

    bpm = _number(job.get("bpm")) or 120.0
    seconds_per_bar = 4 * 60.0 / bpm
    frames_per_bar = seconds_per_bar * fps

    videos = {}
    video_placed = 0
    for entry in job.get("video") or []:
        path = entry.get("file") or ""
        if not path or not os.path.isfile(path):
            continue
        if path not in videos:
            items = pool.ImportMedia([path])
            videos[path] = items[0] if items else None
        item = videos[path]
        if not item:
            continue
        try:
            rate = _number(item.GetClipProperty("FPS")) or fps
        except Exception:
            rate = fps
        track = int(entry.get("track") or 1)
        _add_tracks(timeline, "video", track)
        first = _frame(float(entry.get("offset") or 0) * rate)
        last = first + max(1, _frame(float(entry.get("len") or 0) * seconds_per_bar * rate)) - 1
        record = start + _frame(float(entry.get("start") or 0) * seconds_per_bar * fps)
        clip = {"mediaPoolItem": item, "startFrame": first, "endFrame": last, "mediaType": 1,
                "trackIndex": track, "recordFrame": record}
        if pool.AppendToTimeline([clip]):
            video_placed += 1

    markers = 0
    section_frames = set()
    for section in job.get("sections") or []:
        frame = _frame(section.get("start", 0) * frames_per_bar)
        length = section.get("len", 0)
        duration = max(1, _frame(length * frames_per_bar))
        colour = COLOURS[int(section.get("colour", 0)) % len(COLOURS)]
        note = "ZavoStudio sectie, " + str(length) + " maten"
        if timeline.AddMarker(frame, colour, str(section.get("name", "")), note, duration):
            markers += 1
            section_frames.add(frame)

    grid = 0
    every = int(job.get("markerEveryBars") or 0)
    bars = job.get("bars") or 0
    if every > 0:
        b = every
        while b < bars:
            frame = _frame(b * frames_per_bar)
            if frame not in section_frames:
                if timeline.AddMarker(frame, "Cream", "maat " + str(b + 1), "ZavoStudio knip-raster", 1):
                    markers += 1
                    grid += 1
            b += every

    _quietly(lambda: _write_tempo_file(bpm, name))

    return {"timeline": name, "fps": fps, "stems": stems_placed, "markers": markers, "bpm": bpm,
            "video": video_placed, "grid": grid}


def message(result):
    if "error" in result:
        return "ZavoStudio naar Resolve: " + result["error"]
    return "\n".join([
        "Nieuwe tijdlijn: " + result["timeline"],
        "A1 = mix, A2.. = " + str(result["stems"]) + " stems (uit)",
        str(result["video"]) + " videoclips op V1..",
        str(result["markers"]) + " markers (secties" + (" + knip-raster" if result.get("grid") else "") + ")",
        "Tempo %.2f BPM @ %.3f fps" % (result["bpm"], result["fps"]),
    ])


def show(text):
    print(text)
    try:
        fu = globals().get("fusion")
        ui = fu.UIManager if fu is not None else None
        if not ui:
            return
        dispatcher = globals()["bmd"].UIDispatcher(ui)
        window = dispatcher.AddWindow(
            {"ID": "ZDWin", "WindowTitle": "ZavoStudio naar Resolve", "Geometry": [300, 300, 520, 220]},
            ui.VGroup([ui.Label({"ID": "Text", "Text": text, "WordWrap": True}),
                       ui.Button({"ID": "OK", "Text": "OK"})]))

        def close(event):
            dispatcher.ExitLoop()

        window.On.OK.Clicked = close
        window.On.ZDWin.Close = close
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
    except Exception as e:
        result = {"error": "Onverwachte fout: " + str(e)}
    show(message(result))
    return result


RESULT = main()
