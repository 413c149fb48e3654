"""Stand-in for Resolve's DaVinciResolveScript module: scriptapp answers with the fake the test
put into fake_resolve.CURRENT."""

import fake_resolve


def scriptapp(name):
    fake = fake_resolve.CURRENT
    if fake is None:
        return None
    fake.calls.append(("DaVinciResolveScript", "scriptapp", (name,)))
    return fake.resolve if name == "Resolve" else None
