"""A stand-in for DaVinci Resolve's scripting objects as the beat-cut script (Sorvantix_Belang.py)
uses them: a project with a sync timeline of video and audio tracks, media-pool items with their
clip properties, empty timelines made and filled with clip records, render presets, settings and
jobs. Every call is recorded in `Fake.calls` as (object, method, args); names in `Fake.fail`
("MediaPool.CreateEmptyTimeline", ...) answer as Resolve does on failure.

The dialog objects (fusion, bmd) are the ones of fake_resolve.
"""

import os
import shutil

import fake_resolve


class Item:
    """A media-pool item."""

    def __init__(self, fake, name, fps="", path="", channels="0"):
        self.fake = fake
        self.name = name
        self.props = {"FPS": fps, "File Path": path, "Audio Ch": channels}

    def GetClipProperty(self, key):
        self.fake.hit("Item", "GetClipProperty", self.name, key)
        return self.props.get(key, "")


class Clip:
    """A timeline item."""

    def __init__(self, fake, start, end, item, left=0):
        self.fake = fake
        self.start, self.end, self.item, self.left = start, end, item, left

    def GetMediaPoolItem(self):
        return self.item

    def GetStart(self):
        return self.start

    def GetEnd(self):
        return self.end

    def GetLeftOffset(self):
        return self.left


class Timeline:
    def __init__(self, fake, name, start=86400, end=None, fps="25", timecode="01:00:00:00"):
        self.fake = fake
        self.name = name
        self.start = start
        self.end = end if end is not None else start
        self.fps = fps
        self.timecode = timecode
        self.tracks = {"video": [[]], "audio": [[]]}
        self.records = []

    def add(self, kind, track, clip):
        while len(self.tracks[kind]) < track:
            self.tracks[kind].append([])
        self.tracks[kind][track - 1].append(clip)
        self.end = max(self.end, clip.end)

    def GetName(self):
        return self.name

    def GetSetting(self, key):
        self.fake.hit("Timeline", "GetSetting", key)
        return self.fps if key == "timelineFrameRate" else ""

    def GetStartFrame(self):
        return self.start

    def GetEndFrame(self):
        return self.end

    def GetStartTimecode(self):
        return self.timecode

    def GetTrackCount(self, kind):
        return len(self.tracks.get(kind, []))

    def GetItemListInTrack(self, kind, index):
        lists = self.tracks.get(kind, [])
        return list(lists[index - 1]) if 1 <= index <= len(lists) else []

    def AddTrack(self, kind, subtype=None):
        if not self.fake.hit("Timeline", "AddTrack", kind, subtype):
            return False
        self.tracks[kind].append([])
        return True


class MediaPool:
    def __init__(self, fake, project):
        self.fake = fake
        self.project = project

    def CreateEmptyTimeline(self, name, timecode=None):
        if not self.fake.hit("MediaPool", "CreateEmptyTimeline", name, timecode):
            return None
        if timecode is not None and self.fake.no_timecode:
            return None
        timeline = Timeline(self.fake, name, start=self.fake.new_start, fps=self.project.fps)
        timeline.tracks = {"video": [[]], "audio": [[]]}
        self.project.timelines.append(timeline)
        return timeline

    def AppendToTimeline(self, records):
        self.fake.hit("MediaPool", "AppendToTimeline", [dict(r) for r in records])
        timeline = self.project.current
        made = []
        for r in records:
            if r["mediaType"] == 1 and r["mediaPoolItem"].name in self.fake.refuse:
                continue
            rate = float(r["mediaPoolItem"].props.get("FPS") or timeline.fps)
            # Resolve lays whole source frames.
            frames = int(round(r["endFrame"] - r["startFrame"]))
            end = r["recordFrame"] + int(round(frames * float(timeline.fps) / rate))
            clip = Clip(self.fake, r["recordFrame"], end, r["mediaPoolItem"], r["startFrame"])
            timeline.records.append(dict(r))
            made.append(clip)
        return made


class Project:
    def __init__(self, fake, fps):
        self.fake = fake
        self.fps = fps
        self.timelines = []
        self.current = None
        self.pool = MediaPool(fake, self)
        self.settings = {"TargetDir": "/somewhere", "CustomName": "mine"}
        self.presets = {}
        self.jobs = []

    def GetCurrentTimeline(self):
        return self.current

    def SetCurrentTimeline(self, timeline):
        self.fake.hit("Project", "SetCurrentTimeline", timeline.name)
        self.current = timeline
        return True

    def GetMediaPool(self):
        return self.pool

    def GetSetting(self, key):
        return self.fps if key == "timelineFrameRate" else ""

    def GetTimelineCount(self):
        return len(self.timelines)

    def GetTimelineByIndex(self, i):
        return self.timelines[i - 1] if 1 <= i <= len(self.timelines) else None

    def SaveAsNewRenderPreset(self, name):
        if not self.fake.hit("Project", "SaveAsNewRenderPreset", name) or name in self.presets:
            return False
        self.presets[name] = dict(self.settings)
        return True

    def LoadRenderPreset(self, name):
        self.fake.hit("Project", "LoadRenderPreset", name)
        if name not in self.presets:
            return False
        self.settings = dict(self.presets[name])
        return True

    def DeleteRenderPreset(self, name):
        self.fake.hit("Project", "DeleteRenderPreset", name)
        return self.presets.pop(name, None) is not None

    def SetRenderSettings(self, settings):
        self.fake.hit("Project", "SetRenderSettings", dict(settings))
        self.settings.update(settings)
        return True

    def AddRenderJob(self):
        if not self.fake.hit("Project", "AddRenderJob"):
            return ""
        job = "job%d" % (len(self.jobs) + 1)
        self.jobs.append(job)
        return job

    def StartRendering(self, jobs, interactive):
        if not self.fake.hit("Project", "StartRendering", list(jobs), interactive):
            return False
        self.fake.presets_while_rendering = set(self.presets)
        if self.fake.render_wav is not None:
            target = os.path.join(self.settings["TargetDir"], self.settings["CustomName"] + ".wav")
            shutil.copyfile(self.fake.render_wav, target)
            self.fake.rendered.append(target)
        self.fake.rendering = self.fake.render_polls
        return True

    def IsRenderingInProgress(self):
        self.fake.hit("Project", "IsRenderingInProgress")
        if self.fake.rendering > 0:
            self.fake.rendering -= 1
            return True
        return False

    def DeleteRenderJob(self, job):
        self.fake.hit("Project", "DeleteRenderJob", job)
        if job in self.jobs:
            self.jobs.remove(job)
        return True


class Fake:
    def __init__(self, fps="25", timeline=True, ui=True):
        self.calls = []
        self.fail = set()
        self.broken = set()
        self.refuse = set()
        self.no_timecode = False
        self.new_start = 86400
        self.render_wav = None
        self.render_polls = 2
        self.rendering = 0
        self.rendered = []
        self.presets_while_rendering = None
        self.resolve = Resolve(self)
        self.project = Project(self, fps)
        self.source = None
        if timeline:
            self.source = Timeline(self, "Show sync", fps=fps)
            self.project.timelines.append(self.source)
            self.project.current = self.source
        self.ui = ui
        self.windows = []

    def hit(self, obj, method, *args):
        self.calls.append((obj, method, args))
        key = obj + "." + method
        if key in self.broken:
            raise RuntimeError(key + " kapot")
        return key not in self.fail

    def called(self, key):
        return [c[2] for c in self.calls if c[0] + "." + c[1] == key]

    def item(self, name, **kw):
        return Item(self, name, **kw)

    def script_globals(self):
        names = {"__name__": "__main__", "__builtins__": __builtins__, "resolve": self.resolve}
        if self.ui:
            names["fusion"] = fake_resolve.Fusion(self)
            names["bmd"] = fake_resolve.Bmd(self)
        return names


class Resolve:
    def __init__(self, fake):
        self.fake = fake

    def GetProjectManager(self):
        return ProjectManager(self.fake)


class ProjectManager:
    def __init__(self, fake):
        self.fake = fake

    def GetCurrentProject(self):
        return self.fake.project


def run_script(path, fake, extra=None):
    """Runs the script file as Resolve's Scripts menu does; returns its globals."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    names = fake.script_globals()
    if extra:
        names.update(extra)
    exec(compile(source, path, "exec"), names)
    return names
