// The page-compute benchmark's JavaScript workload: the same circles in a
// box as the WebAssembly module (physics_wasm.py), as a game written in
// script keeps them: one object per body, a grid of arrays, small methods.
"use strict";

const RADIUS = 1, WIDTH = 120, HEIGHT = 120, CELL = 2 * RADIUS;
const GRID_W = Math.floor(WIDTH / CELL), GRID_H = Math.floor(HEIGHT / CELL);
const GRAVITY = -9.81, RESTITUTION = 0.5;

class Body {
  constructor(x, y, vx, vy) { this.x = x; this.y = y; this.vx = vx; this.vy = vy; }
  integrate(dt) { this.vy += GRAVITY * dt; this.x += this.vx * dt; this.y += this.vy * dt; }
  walls() {
    if (this.x < RADIUS) { this.x = RADIUS; this.vx = Math.abs(this.vx) * RESTITUTION; }
    if (this.x > WIDTH - RADIUS) { this.x = WIDTH - RADIUS; this.vx = -Math.abs(this.vx) * RESTITUTION; }
    if (this.y < RADIUS) { this.y = RADIUS; this.vy = Math.abs(this.vy) * RESTITUTION; }
    if (this.y > HEIGHT - RADIUS) { this.y = HEIGHT - RADIUS; this.vy = -Math.abs(this.vy) * RESTITUTION; }
  }
  cellX() { return Math.min(GRID_W - 1, Math.max(0, Math.trunc(this.x / CELL))); }
  cellY() { return Math.min(GRID_H - 1, Math.max(0, Math.trunc(this.y / CELL))); }
}

class World {
  constructor(bodies) {
    this.bodies = bodies;
    this.cells = [];
    for (let c = 0; c < GRID_W * GRID_H; ++c) this.cells.push([]);
  }
  resolve(a, b) {
    const dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy, min = 2 * RADIUS;
    if (d2 >= min * min || d2 <= 1e-12) return;
    const d = Math.sqrt(d2), nx = dx / d, ny = dy / d, push = (min - d) * 0.5;
    a.x -= nx * push; a.y -= ny * push; b.x += nx * push; b.y += ny * push;
    let vn = (b.vx - a.vx) * nx + (b.vy - a.vy) * ny;
    if (vn >= 0) return;
    vn *= 0.5 * (1 + RESTITUTION);
    a.vx += nx * vn; a.vy += ny * vn; b.vx -= nx * vn; b.vy -= ny * vn;
  }
  collideBody(i) {
    const a = this.bodies[i], cx = a.cellX(), cy = a.cellY();
    for (let y = cy - 1; y <= cy + 1; ++y) {
      if (y < 0 || y >= GRID_H) continue;
      for (let x = cx - 1; x <= cx + 1; ++x) {
        if (x < 0 || x >= GRID_W) continue;
        for (const j of this.cells[y * GRID_W + x]) if (j > i) this.resolve(a, this.bodies[j]);
      }
    }
  }
  step(dt, passes) {
    const n = this.bodies.length;
    for (const body of this.bodies) body.integrate(dt);
    for (let pass = 0; pass < passes; ++pass) {
      for (const cell of this.cells) cell.length = 0;
      for (let i = 0; i < n; ++i) { const b = this.bodies[i]; this.cells[b.cellY() * GRID_W + b.cellX()].push(i); }
      for (let i = 0; i < n; ++i) this.collideBody(i);
      for (const body of this.bodies) body.walls();
    }
  }
  checksum() { let sum = 0; for (const b of this.bodies) sum += b.x + b.y + b.vx + b.vy; return sum; }
}
