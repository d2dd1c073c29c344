#!/usr/bin/env python3
"""A WebAssembly physics step loop, assembled here byte by byte.

Circles in a box under gravity, as a game's physics engine steps them: each
step integrates every body, then a few solver passes sort the bodies into a
uniform grid and push overlapping neighbours apart (position and velocity
along the contact normal) and keep them inside the walls. The work is split
into small functions the way an engine's code is, so the script engine's
tiering decides how fast it runs, not one hot loop.

Exports: memory, step(dt: f64, passes: i32), checksum() -> f64.
Memory layout (N bodies, set by the page before the first step):
  [0, 32 N)            x, y, vx, vy per body (f64)
  [NEXT, NEXT + 4 N)   the grid's next-body links (i32)
  [HEAD, HEAD + 4 C)   the grid's first body per cell (i32)

    python3 physics_wasm.py out.wasm
"""
import struct
import sys

BODIES = 600
RADIUS = 1.0
WIDTH = 120.0
HEIGHT = 120.0
CELL = 2 * RADIUS
GRID_W = int(WIDTH / CELL)
GRID_H = int(HEIGHT / CELL)
CELLS = GRID_W * GRID_H
NEXT = 32 * BODIES
HEAD = NEXT + 4 * BODIES
GRAVITY = -9.81
RESTITUTION = 0.5

I32, F64 = 0x7F, 0x7C

OPS = {
    "unreachable": 0x00, "block": 0x02, "loop": 0x03, "if": 0x04, "else": 0x05, "end": 0x0B,
    "br": 0x0C, "br_if": 0x0D, "return": 0x0F, "call": 0x10, "drop": 0x1A,
    "local.get": 0x20, "local.set": 0x21, "local.tee": 0x22,
    "i32.load": 0x28, "f64.load": 0x2B, "i32.store": 0x36, "f64.store": 0x39,
    "i32.const": 0x41, "f64.const": 0x44,
    "i32.eqz": 0x45, "i32.eq": 0x46, "i32.ne": 0x47, "i32.lt_s": 0x48, "i32.gt_s": 0x4A, "i32.ge_s": 0x4E,
    "f64.lt": 0x63, "f64.gt": 0x64, "f64.le": 0x65,
    "i32.add": 0x6A, "i32.sub": 0x6B, "i32.mul": 0x6C, "i32.and": 0x71, "i32.shl": 0x74,
    "f64.abs": 0x99, "f64.neg": 0x9A, "f64.sqrt": 0x9F,
    "f64.add": 0xA0, "f64.sub": 0xA1, "f64.mul": 0xA2, "f64.div": 0xA3,
    "i32.trunc_f64_s": 0xAA,
}
MEMORY_OPS = {"i32.load": 2, "f64.load": 3, "i32.store": 2, "f64.store": 3}  # natural alignment (log2)


def uleb(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def sleb(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        done = (n == 0 and not byte & 0x40) or (n == -1 and byte & 0x40)
        out.append(byte | (0 if done else 0x80))
        if done:
            return bytes(out)


def assemble(code):
    """code: a list of mnemonics and (mnemonic, immediate) pairs."""
    out = bytearray()
    for item in code:
        op, arg = (item, None) if isinstance(item, str) else (item[0], item[1] if len(item) > 1 else None)
        out.append(OPS[op])
        if op in ("block", "loop", "if"):
            out.append(arg if arg is not None else 0x40)
        elif op in MEMORY_OPS:
            out += uleb(MEMORY_OPS[op]) + uleb(arg or 0)
        elif op == "i32.const":
            out += sleb(arg)
        elif op == "f64.const":
            out += struct.pack("<d", arg)
        elif arg is not None:
            out += uleb(arg)
    return bytes(out)


def section(kind, payload):
    return bytes([kind]) + uleb(len(payload)) + payload


def vector(items):
    return uleb(len(items)) + b"".join(items)


# Helpers that expand to instruction lists.
def get(i):
    return [("local.get", i)]


def body_addr(i):  # i * 32
    return get(i) + [("i32.const", 5), "i32.shl"]


def load(i, field):  # field 0..3: x, y, vx, vy
    return body_addr(i) + [("f64.load", 8 * field)]


def store(i, field, value):
    return body_addr(i) + value + [("f64.store", 8 * field)]


def for_range(counter, limit, body):
    """for (counter = 0; counter < limit; ++counter) body; limit is code."""
    return [("i32.const", 0), ("local.set", counter), ("block",), ("loop",),
            *get(counter), *limit, "i32.ge_s", ("br_if", 1),
            *body,
            *get(counter), ("i32.const", 1), "i32.add", ("local.set", counter), ("br", 0), "end", "end"]


# Function indices.
INTEGRATE, WALLS, CELL_X, CELL_Y, INSERT, CLEAR, RESOLVE, COLLIDE_CELL, COLLIDE_BODY, STEP, CHECKSUM = range(11)

functions = []  # (type index, locals [(count, type)], code)
types = [
    ([I32, F64], []),  # 0: integrate(i, dt)
    ([I32], []),  # 1: (i)
    ([I32], [I32]),  # 2: (i) -> i32
    ([], []),  # 3: ()
    ([I32, I32], []),  # 4: (i, j)
    ([F64, I32], []),  # 5: step(dt, passes)
    ([], [F64]),  # 6: checksum()
]

# integrate(i, dt): vy += g dt; x += vx dt; y += vy dt
functions.append((0, [], [
    *store(0, 3, load(0, 3) + [("f64.const", GRAVITY), *get(1), "f64.mul", "f64.add"]),
    *store(0, 0, load(0, 0) + load(0, 2) + get(1) + ["f64.mul", "f64.add"]),
    *store(0, 1, load(0, 1) + load(0, 3) + get(1) + ["f64.mul", "f64.add"]),
]))


def wall(field, velocity, limit, below):
    """Keeps coordinate field on the inside of limit and bounces its velocity."""
    compare = "f64.lt" if below else "f64.gt"
    return [*load(0, field), ("f64.const", limit), compare, ("if",),
            *store(0, field, [("f64.const", limit)]),
            *store(0, velocity, load(0, velocity) + ["f64.abs"] + ([] if below else ["f64.neg"]) +
                   [("f64.const", RESTITUTION), "f64.mul"]),
            "end"]


# walls(i)
functions.append((1, [], [
    *wall(0, 2, RADIUS, True), *wall(0, 2, WIDTH - RADIUS, False),
    *wall(1, 3, RADIUS, True), *wall(1, 3, HEIGHT - RADIUS, False),
]))


def cell_coordinate(field, cells):
    # clamp(trunc(v / CELL), 0, cells - 1); locals: 1 = c
    return [*load(0, field), ("f64.const", CELL), "f64.div", "i32.trunc_f64_s", ("local.set", 1),
            *get(1), ("i32.const", 0), "i32.lt_s", ("if",), ("i32.const", 0), ("local.set", 1), "end",
            *get(1), ("i32.const", cells - 1), "i32.gt_s", ("if",), ("i32.const", cells - 1), ("local.set", 1), "end",
            *get(1)]


# cell_x(i), cell_y(i) -> i32 (positions stay inside the box: trunc cannot trap)
functions.append((2, [(1, I32)], cell_coordinate(0, GRID_W)))
functions.append((2, [(1, I32)], cell_coordinate(1, GRID_H)))

# insert(i): c = cell_y * W + cell_x; next[i] = head[c]; head[c] = i
functions.append((1, [(1, I32)], [
    *get(0), ("call", CELL_Y), ("i32.const", GRID_W), "i32.mul", *get(0), ("call", CELL_X), "i32.add",
    ("i32.const", 2), "i32.shl", ("local.set", 1),
    *get(0), ("i32.const", 2), "i32.shl", *get(1), ("i32.load", HEAD), ("i32.store", NEXT),
    *get(1), *get(0), ("i32.store", HEAD),
]))

# clear(): head[c] = -1 for every cell
functions.append((3, [(1, I32)], for_range(0, [("i32.const", CELLS)], [
    *get(0), ("i32.const", 2), "i32.shl", ("i32.const", -1), ("i32.store", HEAD),
])))

# resolve(i, j): push overlapping circles apart, exchange the normal velocity
# locals: 2 dx, 3 dy, 4 d2, 5 d, 6 push, 7 nx, 8 ny, 9 vn
MIN_D = 2 * RADIUS
functions.append((4, [(8, F64)], [
    *load(1, 0), *load(0, 0), "f64.sub", ("local.set", 2),
    *load(1, 1), *load(0, 1), "f64.sub", ("local.set", 3),
    *get(2), *get(2), "f64.mul", *get(3), *get(3), "f64.mul", "f64.add", ("local.tee", 4),
    ("f64.const", MIN_D * MIN_D), "f64.lt", ("if",),
    *get(4), ("f64.const", 1e-12), "f64.gt", ("if",),
    *get(4), "f64.sqrt", ("local.set", 5),
    *get(2), *get(5), "f64.div", ("local.set", 7),
    *get(3), *get(5), "f64.div", ("local.set", 8),
    ("f64.const", MIN_D), *get(5), "f64.sub", ("f64.const", 0.5), "f64.mul", ("local.set", 6),
    *store(0, 0, load(0, 0) + get(7) + get(6) + ["f64.mul", "f64.sub"]),
    *store(0, 1, load(0, 1) + get(8) + get(6) + ["f64.mul", "f64.sub"]),
    *store(1, 0, load(1, 0) + get(7) + get(6) + ["f64.mul", "f64.add"]),
    *store(1, 1, load(1, 1) + get(8) + get(6) + ["f64.mul", "f64.add"]),
    # vn = (vj - vi) . n; only bodies moving towards each other
    *load(1, 2), *load(0, 2), "f64.sub", *get(7), "f64.mul",
    *load(1, 3), *load(0, 3), "f64.sub", *get(8), "f64.mul", "f64.add", ("local.tee", 9),
    ("f64.const", 0.0), "f64.lt", ("if",),
    *get(9), ("f64.const", 0.5 * (1 + RESTITUTION)), "f64.mul", ("local.set", 9),
    *store(0, 2, load(0, 2) + get(7) + get(9) + ["f64.mul", "f64.add"]),
    *store(0, 3, load(0, 3) + get(8) + get(9) + ["f64.mul", "f64.add"]),
    *store(1, 2, load(1, 2) + get(7) + get(9) + ["f64.mul", "f64.sub"]),
    *store(1, 3, load(1, 3) + get(8) + get(9) + ["f64.mul", "f64.sub"]),
    "end", "end", "end",
]))

# collide_cell(i, c): resolve(i, j) for every j > i in cell c; locals: 2 j
functions.append((4, [(1, I32)], [
    *get(1), ("i32.const", 2), "i32.shl", ("i32.load", HEAD), ("local.set", 2),
    ("block",), ("loop",),
    *get(2), ("i32.const", 0), "i32.lt_s", ("br_if", 1),
    *get(2), *get(0), "i32.gt_s", ("if",), *get(0), *get(2), ("call", RESOLVE), "end",
    *get(2), ("i32.const", 2), "i32.shl", ("i32.load", NEXT), ("local.set", 2),
    ("br", 0), "end", "end",
]))

# collide_body(i): the 3 x 3 cells around the body's; locals: 1 cx, 2 cy, 3 ox, 4 oy, 5 x, 6 y
functions.append((1, [(6, I32)], [
    *get(0), ("call", CELL_X), ("local.set", 1),
    *get(0), ("call", CELL_Y), ("local.set", 2),
    *for_range(4, [("i32.const", 3)], [
        *get(2), *get(4), "i32.add", ("i32.const", 1), "i32.sub", ("local.tee", 6),
        ("i32.const", 0), "i32.ge_s", *get(6), ("i32.const", GRID_H), "i32.lt_s", "i32.and", ("if",),
        *for_range(3, [("i32.const", 3)], [
            *get(1), *get(3), "i32.add", ("i32.const", 1), "i32.sub", ("local.tee", 5),
            ("i32.const", 0), "i32.ge_s", ("if",),
            *get(5), ("i32.const", GRID_W), "i32.lt_s", ("if",),
            *get(0), *get(6), ("i32.const", GRID_W), "i32.mul", *get(5), "i32.add", ("call", COLLIDE_CELL),
            "end", "end",
        ]),
        "end",
    ]),
]))

# step(dt, passes): integrate all; per pass: grid, contacts, walls; locals: 2 i, 3 pass
N = [("i32.const", BODIES)]
functions.append((5, [(2, I32)], [
    *for_range(2, N, [*get(2), *get(0), ("call", INTEGRATE)]),
    *for_range(3, get(1), [
        ("call", CLEAR),
        *for_range(2, N, [*get(2), ("call", INSERT)]),
        *for_range(2, N, [*get(2), ("call", COLLIDE_BODY)]),
        *for_range(2, N, [*get(2), ("call", WALLS)]),
    ]),
]))

# checksum() -> f64: the sum of every coordinate and velocity; locals: 0 i, 1 sum
functions.append((6, [(1, I32), (1, F64)], [
    *for_range(0, N, [*get(1), *load(0, 0), "f64.add", *load(0, 1), "f64.add", *load(0, 2), "f64.add",
                      *load(0, 3), "f64.add", ("local.set", 1)]),
    *get(1),
]))


def module():
    type_section = vector([bytes([0x60]) + vector([bytes([t]) for t in p]) + vector([bytes([t]) for t in r])
                           for p, r in types])
    function_section = vector([uleb(t) for t, _, _ in functions])
    pages = (HEAD + 4 * CELLS + 65535) // 65536
    memory_section = vector([b"\x00" + uleb(pages)])
    exports = [(b"memory", 2, 0), (b"step", 0, STEP), (b"checksum", 0, CHECKSUM)]
    export_section = vector([uleb(len(n)) + n + bytes([k]) + uleb(i) for n, k, i in exports])
    bodies = []
    for _, local_groups, code in functions:
        body = vector([uleb(c) + bytes([t]) for c, t in local_groups]) + assemble(code) + bytes([0x0B])
        bodies.append(uleb(len(body)) + body)
    return (b"\x00asm" + struct.pack("<I", 1) + section(1, type_section) + section(3, function_section) +
            section(5, memory_section) + section(7, export_section) + section(10, vector(bodies)))


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(module())
