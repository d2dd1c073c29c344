#!/usr/bin/env python3
"""The libraries the client names first (cmake/load_order.cmake) only change
how long the dynamic linker searches, never where a symbol binds: they open
the client's list of needed libraries, and every symbol that more than one
loaded library defines is found first in the same library as in the load
order without them (the one the linker would make from the rest of the list).

    early_libraries_test.py CLIENT [SONAME ...]
"""
import re
import subprocess
import sys

# What the C++ compiler driver adds at the end of a link, in its order.
DRIVER_LIBRARIES = ["libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libc.so.6"]

# Defined by every shared object for itself; never looked up across objects.
PER_OBJECT = {"_init", "_fini", "_edata", "_end", "__bss_start"}


def needed(binary):
    out = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def loaded(binary):
    """Every library the client loads, by name, with its path, in load order."""
    out = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    paths = dict(re.findall(r"^\s*(\S+) => (\S+) \(", out, re.M))
    # The dynamic linker itself is listed by its path alone.
    for path in re.findall(r"^\s*(/\S+/ld-linux[^ /]*) \(", out, re.M):
        paths[path.rsplit("/", 1)[1]] = path
    return paths


def load_order(first, paths):
    """The dynamic linker's order: the executable's needed libraries, then
    theirs, breadth first, each library once."""
    order, queue = [], list(first)
    while queue:
        name = queue.pop(0)
        if name in order or name not in paths:
            continue
        order.append(name)
        queue.extend(needed(paths[name]))
    return order


def defined(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        # Version nodes ("A" with the version's own name) are not symbols.
        if len(parts) >= 3 and parts[1] != "A":
            names.add(parts[2].split("@")[0])
    return names - PER_OBJECT


def first_definers(order, symbols):
    """Each symbol's first definer in a load order."""
    first = {}
    for name in order:
        for symbol in symbols[name]:
            first.setdefault(symbol, name)
    return first


def main():
    client, early = sys.argv[1], sys.argv[2:]
    if not early:
        print("the client names no library first; nothing to check")
        return 0
    faults = []
    client_needs = needed(client)
    if client_needs[: len(early)] != early:
        faults.append(f"the client's needed libraries do not open with {early}: {client_needs[:len(early)]}")
    paths = loaded(client)
    for name in early:
        if name not in paths:
            faults.append(f"{name} is not loaded by the client")
    actual = load_order(client_needs, paths)
    # The compiler driver ends every link with these; the rest of the list
    # is the client's own, as the linker made it.
    ends_every_link = [name for name in DRIVER_LIBRARIES if name in early]
    without = load_order(client_needs[len(early):] + ends_every_link, paths)
    symbols = {name: defined(paths[name]) for name in actual}
    before, after = first_definers(without, symbols), first_definers(actual, symbols)
    moved = {}
    for symbol, name in after.items():
        if before.get(symbol, name) != name:
            moved.setdefault((before[symbol], name), []).append(symbol)
    for (was, now), names in sorted(moved.items()):
        faults.append(f"{len(names)} symbols would bind in {now} instead of {was}: {', '.join(sorted(names)[:3])}")
    for fault in faults:
        print(fault)
    print(f"{len(early)} libraries first, {len(actual)} loaded: " + ("FAILED" if faults else "ok"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
