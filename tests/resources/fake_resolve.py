"""A small stand-in for DaVinci Resolve's scripting objects, for the tests of the Resolve script.

Every call on every object is recorded in one list (`Fake.calls`, as (object, method, args)),
and any call can be made to fail: the names in `Fake.fail` ("MediaPool.ImportMedia",
"Timeline.AddMarker", ...) return what Resolve returns on failure (None or False), the names in
`Fake.broken` raise. Paths in `Fake.refuse` are not imported. Only the behaviour the script
relies on is modelled: timelines with a start frame and frame rate, tracks that can be added,
named and switched off, clips appended with their clip info, and markers that refuse a frame
that already holds one.
"""

import os
import sys


class Fake:
    def __init__(self, project=True, fps="25", project_fps="25", start_frame=86400, clip_fps=None,
                 timelines=(), ui=True):
        self.calls = []
        self.fail = set()
        self.broken = set()
        self.refuse = set()
        self.clip_fps = clip_fps if clip_fps is not None else {}
        self.resolve = Resolve(self)
        self.project = Project(self, fps, project_fps, start_frame) if project else None
        if self.project is not None:
            for name in timelines:
                self.project.timelines.append(Timeline(self, name, start_frame, fps))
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

    def script_globals(self, with_resolve=True):
        """The names Resolve gives a script started from its Scripts menu."""
        names = {"__name__": "__main__", "__builtins__": __builtins__}
        if with_resolve:
            names["resolve"] = self.resolve
        if self.ui:
            names["fusion"] = Fusion(self)
            names["bmd"] = Bmd(self)
        return names


class Resolve:
    def __init__(self, fake):
        self.fake = fake

    def GetProjectManager(self):
        if not self.fake.hit("Resolve", "GetProjectManager"):
            return None
        return ProjectManager(self.fake)


class ProjectManager:
    def __init__(self, fake):
        self.fake = fake

    def GetCurrentProject(self):
        if not self.fake.hit("ProjectManager", "GetCurrentProject"):
            return None
        return self.fake.project


class Project:
    def __init__(self, fake, fps, project_fps, start_frame):
        self.fake = fake
        self.fps = fps
        self.project_fps = project_fps
        self.start_frame = start_frame
        self.timelines = []
        self.current = None
        self.pool = MediaPool(fake, self)

    def GetMediaPool(self):
        self.fake.hit("Project", "GetMediaPool")
        return self.pool

    def GetTimelineCount(self):
        if not self.fake.hit("Project", "GetTimelineCount"):
            return 0
        return len(self.timelines)

    def GetTimelineByIndex(self, i):
        if not self.fake.hit("Project", "GetTimelineByIndex", i) or not 1 <= i <= len(self.timelines):
            return None
        return self.timelines[i - 1]

    def SetCurrentTimeline(self, timeline):
        if not self.fake.hit("Project", "SetCurrentTimeline", timeline.name):
            return False
        self.current = timeline
        return True

    def GetSetting(self, key):
        if not self.fake.hit("Project", "GetSetting", key):
            return None
        return self.project_fps if key == "timelineFrameRate" else None


class Folder:
    def __init__(self, fake, name):
        self.fake = fake
        self.name = name
        self.subfolders = []
        self.items = []

    def GetSubFolderList(self):
        if not self.fake.hit("Folder", "GetSubFolderList", self.name):
            return []
        return list(self.subfolders)

    def GetName(self):
        self.fake.hit("Folder", "GetName", self.name)
        return self.name


class Item:
    def __init__(self, fake, path):
        self.fake = fake
        self.path = path

    def GetClipProperty(self, key):
        if not self.fake.hit("Item", "GetClipProperty", os.path.basename(self.path), key):
            return None
        if key == "FPS":
            return self.fake.clip_fps.get(os.path.basename(self.path), "")
        return ""


class MediaPool:
    def __init__(self, fake, project):
        self.fake = fake
        self.project = project
        self.root = Folder(fake, "Master")
        self.current = self.root

    def GetRootFolder(self):
        self.fake.hit("MediaPool", "GetRootFolder")
        return self.root

    def AddSubFolder(self, parent, name):
        if not self.fake.hit("MediaPool", "AddSubFolder", parent.name, name):
            return None
        folder = Folder(self.fake, name)
        parent.subfolders.append(folder)
        return folder

    def SetCurrentFolder(self, folder):
        if not self.fake.hit("MediaPool", "SetCurrentFolder", folder.name):
            return False
        self.current = folder
        return True

    def ImportMedia(self, paths):
        if not self.fake.hit("MediaPool", "ImportMedia", list(paths)):
            return []
        items = [Item(self.fake, p) for p in paths if p not in self.fake.refuse]
        self.current.items.extend(items)
        return items

    def CreateTimelineFromClips(self, name, items):
        if not self.fake.hit("MediaPool", "CreateTimelineFromClips", name, [i.path for i in items]):
            return None
        timeline = Timeline(self.fake, name, self.project.start_frame, self.project.fps)
        timeline.clips.append({"mediaPoolItem": items[0], "trackIndex": 1, "mediaType": None,
                               "recordFrame": self.project.start_frame})
        self.project.timelines.append(timeline)
        return timeline

    def AppendToTimeline(self, infos):
        if not self.fake.hit("MediaPool", "AppendToTimeline", [dict(i) for i in infos]):
            return []
        timeline = self.project.current
        placed = []
        for info in infos:
            kind = "video" if info.get("mediaType") == 1 else "audio"
            if info["trackIndex"] > timeline.tracks[kind]:
                return []
            timeline.clips.append(dict(info))
            placed.append(info["mediaPoolItem"])
        return placed


class Timeline:
    def __init__(self, fake, name, start_frame, fps):
        self.fake = fake
        self.name = name
        self.start_frame = start_frame
        self.fps = fps
        self.tracks = {"audio": 1, "video": 1}
        self.track_names = {}
        self.disabled = set()
        self.markers = {}
        self.clips = []

    def GetName(self):
        self.fake.hit("Timeline", "GetName", self.name)
        return self.name

    def GetStartFrame(self):
        self.fake.hit("Timeline", "GetStartFrame")
        return self.start_frame

    def GetSetting(self, key):
        if not self.fake.hit("Timeline", "GetSetting", key):
            return None
        return self.fps if key == "timelineFrameRate" else None

    def GetTrackCount(self, kind):
        if not self.fake.hit("Timeline", "GetTrackCount", kind):
            return 0
        return self.tracks.get(kind, 0)

    def AddTrack(self, kind, subtype=None):
        if not self.fake.hit("Timeline", "AddTrack", kind, subtype):
            return False
        self.tracks[kind] += 1
        return True

    def SetTrackName(self, kind, index, name):
        if not self.fake.hit("Timeline", "SetTrackName", kind, index, name):
            return False
        self.track_names[(kind, index)] = name
        return True

    def SetTrackEnable(self, kind, index, on):
        if not self.fake.hit("Timeline", "SetTrackEnable", kind, index, on):
            return False
        if not on:
            self.disabled.add((kind, index))
        return True

    def AddMarker(self, frame, colour, name, note, duration):
        if not self.fake.hit("Timeline", "AddMarker", frame, colour, name, note, duration) or frame in self.markers:
            return False
        self.markers[frame] = (colour, name, note, duration)
        return True


class Handlers:
    """window.On.<ID>.<Event> = handler"""

    def __init__(self):
        object.__setattr__(self, "ids", {})

    def __getattr__(self, name):
        return self.ids.setdefault(name, Events())


class Events:
    def __init__(self):
        self.handlers = {}

    def __setattr__(self, name, value):
        if name == "handlers":
            object.__setattr__(self, name, value)
        else:
            self.handlers[name] = value


class Window:
    def __init__(self, fake, properties, layout):
        self.fake = fake
        self.properties = properties
        self.layout = layout
        self.On = Handlers()
        self.shown = False
        self.hidden = False

    def Show(self):
        self.fake.hit("Window", "Show")
        self.shown = True

    def Hide(self):
        self.fake.hit("Window", "Hide")
        self.hidden = True


class UIManager:
    def __init__(self, fake):
        self.fake = fake

    def VGroup(self, children):
        self.fake.hit("UI", "VGroup")
        return {"VGroup": children}

    def Label(self, properties):
        self.fake.hit("UI", "Label")
        return {"Label": properties}

    def Button(self, properties):
        self.fake.hit("UI", "Button")
        return {"Button": properties}


class Dispatcher:
    def __init__(self, fake, ui):
        self.fake = fake
        self.ui = ui
        self.window = None
        self.running = False

    def AddWindow(self, properties, layout):
        self.fake.hit("Dispatcher", "AddWindow")
        self.window = Window(self.fake, properties, layout)
        self.fake.windows.append(self.window)
        return self.window

    def RunLoop(self):
        # The user presses OK: the window's handler must end the loop.
        self.fake.hit("Dispatcher", "RunLoop")
        self.running = True
        self.window.On.OK.handlers["Clicked"]({"what": "Clicked"})
        if self.running:
            raise RuntimeError("de lus loopt nog")

    def ExitLoop(self):
        self.fake.hit("Dispatcher", "ExitLoop")
        self.running = False


class Fusion:
    def __init__(self, fake):
        # ui="no manager": Resolve gives fusion, but no user-interface manager on it.
        self.UIManager = UIManager(fake) if fake.ui is True else None


class Bmd:
    def __init__(self, fake):
        self.fake = fake

    def UIDispatcher(self, ui):
        self.fake.hit("bmd", "UIDispatcher")
        return Dispatcher(self.fake, ui)


# The fake that the module DaVinciResolveScript (fake_modules/, put on the import path) answers
# with: what scripts started outside Resolve's menu get from scriptapp("Resolve").
CURRENT = None
MODULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_modules")


def run_script(path, fake, with_resolve=True):
    """Runs the script file as Resolve would, with the fake's names; returns its globals."""
    global CURRENT
    CURRENT = fake
    if MODULES not in sys.path:
        sys.path.insert(0, MODULES)
    sys.modules.pop("DaVinciResolveScript", None)
    with open(path, encoding="utf-8") as f:
        source = f.read()
    names = fake.script_globals(with_resolve)
    exec(compile(source, path, "exec"), names)
    return names
