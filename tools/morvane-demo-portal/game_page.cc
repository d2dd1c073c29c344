// The game page: a small playable HTML5 game ("接元宝", catch the ingots) that
// fills the game window and talks to the client through the page bridge.

#include <string>

#include "portal.h"

namespace demo {
namespace {

// Serves a browser game as one HTML page: fixed style and script strings wrapped around a body
// that is put together per request. The script runs on requestAnimationFrame: each pass draws the
// scene, and in state 'play' it also moves bowl and items, settles catches and misses, then
// updates level and HUD. State goes from 'ready' to 'play' to 'over' and back to 'play' on a click
// or key. The optional autoplay script feeds the same mouse handlers. Both scripts call
// showMessage, and the game also calls report; Page defines both in the head, so they exist before
// the body's scripts run.
constexpr char kGameStyle[] = R"(<style>
  html,body{overflow:hidden;background:#0b0e16;}
  #bar{position:absolute;left:0;right:0;top:0;height:44px;display:flex;align-items:center;gap:6px;padding:0 14px;
    background:linear-gradient(#221a10,#15110b);border-bottom:1px solid #6d5226;box-sizing:border-box;}
  #bar .name{font-size:16px;font-weight:bold;color:#e8b04b;letter-spacing:2px;margin-right:14px;}
  #bar .stat{font-size:13px;color:#efe6d2;margin-right:12px;min-width:70px;}
  #bar .space{flex:1;}
  #bar .btn{margin:0;padding:4px 12px;font-size:13px;}
  #status{margin-left:8px;}
  #world{position:absolute;left:0;top:44px;display:block;cursor:none;}
</style>)";

// The game: move the bowl with the mouse or the arrow keys, catch ingots (+10)
// and coins (+1), miss no ingot and dodge the bombs; three lives.
constexpr char kGameScript[] = R"JS(<script>
(function () {
  var canvas = document.getElementById('world'), c = canvas.getContext('2d');
  var W = 0, H = 0, bowl = {x: 0, w: 110}, items = [], score = 0, lives = 3, level = 1;
  var state = 'ready', keys = {}, last = 0, spawn = 0, best = 0, stars = [];
  function resize() {
    W = canvas.width = window.innerWidth; H = canvas.height = Math.max(200, window.innerHeight - 44);
    bowl.x = Math.min(Math.max(bowl.x || W / 2, bowl.w / 2), W - bowl.w / 2);
    stars = []; for (var i = 0; i < 90; i++) stars.push([Math.random() * W, Math.random() * H * 0.6, Math.random()]);
  }
  window.addEventListener('resize', resize); resize();
  function hud() {
    document.getElementById('score').textContent = '得分 ' + score;
    document.getElementById('lives').textContent = '生命 ' + '♥♥♥'.slice(0, Math.max(lives, 0));
    document.getElementById('level').textContent = '第 ' + level + ' 关';
  }
  function start() { items = []; score = 0; lives = 3; level = 1; state = 'play'; hud(); report('game-start', ''); }
  function over() {
    state = 'over'; best = Math.max(best, score);
    showMessage('游戏结束，得分 ' + score + '（最高 ' + best + '）');
    report('game-over', String(score));
  }
  canvas.addEventListener('mousemove', function (e) { bowl.x = e.offsetX; });
  canvas.addEventListener('mousedown', function () { if (state !== 'play') start(); });
  window.addEventListener('keydown', function (e) {
    keys[e.key] = true;
    if ((e.key === ' ' || e.key === 'Enter') && state !== 'play') { start(); e.preventDefault(); }
  });
  window.addEventListener('keyup', function (e) { keys[e.key] = false; });
  function drop() {
    var r = Math.random(), kind = r < 0.55 ? 'coin' : r < 0.8 ? 'ingot' : 'bomb';
    items.push({kind: kind, x: 30 + Math.random() * (W - 60), y: -20, v: 120 + level * 30 + Math.random() * 80});
  }
  function drawScene(t) {
    var g = c.createLinearGradient(0, 0, 0, H); g.addColorStop(0, '#0b1022'); g.addColorStop(1, '#2a1c2c');
    c.fillStyle = g; c.fillRect(0, 0, W, H);
    for (var i = 0; i < stars.length; i++) {
      var s = stars[i]; c.globalAlpha = 0.4 + 0.6 * Math.abs(Math.sin(t / 900 + s[2] * 9));
      c.fillStyle = '#fff3d6'; c.fillRect(s[0], s[1], 2, 2);
    }
    c.globalAlpha = 1; c.fillStyle = '#f6e3a8'; c.beginPath(); c.arc(W * 0.82, H * 0.18, 36, 0, 7); c.fill();
    c.fillStyle = '#161325'; c.beginPath(); c.moveTo(0, H);
    for (var x = 0; x <= W; x += 40) c.lineTo(x, H - 90 - 50 * Math.sin(x / 170) - 30 * Math.sin(x / 61));
    c.lineTo(W, H); c.fill();
  }
  function drawItem(it) {
    c.save(); c.translate(it.x, it.y);
    if (it.kind === 'ingot') {
      c.fillStyle = '#f2c46b'; c.beginPath(); c.moveTo(-22, -4); c.quadraticCurveTo(0, 18, 22, -4);
      c.lineTo(14, 10); c.lineTo(-14, 10); c.closePath(); c.fill();
      c.fillStyle = '#ffe7a3'; c.beginPath(); c.ellipse(0, -4, 10, 7, 0, 0, 7); c.fill();
    } else if (it.kind === 'coin') {
      c.fillStyle = '#d9a23c'; c.beginPath(); c.arc(0, 0, 11, 0, 7); c.fill();
      c.fillStyle = '#2a1c2c'; c.fillRect(-3.5, -3.5, 7, 7);
    } else {
      c.fillStyle = '#3a3f4f'; c.beginPath(); c.arc(0, 2, 13, 0, 7); c.fill();
      c.strokeStyle = '#e04b4b'; c.lineWidth = 3; c.beginPath(); c.moveTo(4, -10); c.lineTo(10, -18); c.stroke();
    }
    c.restore();
  }
  function drawBowl() {
    var y = H - 34, w = bowl.w;
    c.fillStyle = '#c9932f'; c.beginPath(); c.moveTo(bowl.x - w / 2, y); c.lineTo(bowl.x + w / 2, y);
    c.lineTo(bowl.x + w / 2 - 16, y + 24); c.lineTo(bowl.x - w / 2 + 16, y + 24); c.closePath(); c.fill();
    c.fillStyle = '#f2c46b'; c.fillRect(bowl.x - w / 2 - 4, y - 5, w + 8, 6);
  }
  function text(s, size, y) {
    c.fillStyle = '#f2c46b'; c.font = 'bold ' + size + 'px "Noto Sans CJK SC",sans-serif'; c.textAlign = 'center';
    c.fillText(s, W / 2, y);
  }
  function frame(t) {
    var dt = Math.min(0.05, (t - (last || t)) / 1000); last = t;
    drawScene(t);
    if (state === 'play') {
      if (keys.ArrowLeft || keys.a) bowl.x -= 520 * dt;
      if (keys.ArrowRight || keys.d) bowl.x += 520 * dt;
      bowl.x = Math.min(Math.max(bowl.x, bowl.w / 2), W - bowl.w / 2);
      spawn -= dt; if (spawn <= 0) { drop(); spawn = Math.max(0.25, 0.9 - level * 0.08); }
      for (var i = items.length - 1; i >= 0; i--) {
        var it = items[i]; it.y += it.v * dt;
        var caught = it.y > H - 44 && it.y < H - 10 && Math.abs(it.x - bowl.x) < bowl.w / 2 + 8;
        if (caught) {
          items.splice(i, 1);
          if (it.kind === 'bomb') lives--; else score += it.kind === 'ingot' ? 10 : 1;
        } else if (it.y > H + 20) {
          items.splice(i, 1);
          if (it.kind === 'ingot') lives--;
        }
      }
      var newLevel = 1 + Math.floor(score / 60);
      if (newLevel > level) { level = newLevel; showMessage('升到第 ' + level + ' 关！'); }
      hud();
      if (lives <= 0) over();
    }
    items.forEach(drawItem); drawBowl();
    if (state === 'ready') { text('接元宝', 46, H / 2 - 30); text('点击或按空格开始 · 鼠标或方向键移动', 18, H / 2 + 10); }
    if (state === 'over') { text('游戏结束 · 得分 ' + score, 40, H / 2 - 20); text('点击或按空格再来一局', 18, H / 2 + 16); }
    requestAnimationFrame(frame);
  }
  hud(); requestAnimationFrame(frame);
  report('game-loaded', location.href);
})();
</script>)JS";

// A player that never tires: the bowl sweeps to and fro, a finished game
// starts again, and the page asks for a toast every 3 s.
constexpr char kAutoplayScript[] = R"JS(<script>
(function () {
  var canvas = document.getElementById('world'), t = 0;
  function mouse(type, x) {
    var r = canvas.getBoundingClientRect();
    canvas.dispatchEvent(new MouseEvent(type, {clientX: r.left + x, clientY: r.top + r.height / 2, bubbles: true}));
  }
  setInterval(function () {
    t += 0.05;
    var w = canvas.clientWidth;
    mouse('mousemove', w / 2 + Math.sin(t) * w * 0.45);
    mouse('mousedown', w / 2);
  }, 50);
  var n = 0;
  setInterval(function () { showMessage('自动试玩：第 ' + (++n) + ' 条提示'); }, 3000);
})();
</script>)JS";

}  // namespace

// Registers the game under "/wd/play". The portal is kept by pointer and used again on each
// request, so it has to outlive the route. pages.cc registers "/wd/" on the same site, and the
// game appears only while this longer path wins over that one. The path is also the game address
// main.cc prints at startup, so the two change together.
void AddGamePages(DemoPortal* portal) {
  // Links and the autoplay choice are read from the portal inside the handler, not when the route
  // is added. main.cc calls set_autoplay after it has constructed the portal, and a value copied
  // at registration could miss that call. A page already loaded keeps the scripts it was sent.
  portal->AddRoute(Site::kGame, "/wd/play", [portal](const Request& request, Response* out) {
    // Request text, used in the title and nowhere in the body. It stays unescaped here because
    // Page escapes the whole title; anyone who also puts it into the body must escape it there.
    const std::string server = request.Param("sid");
    // Order matters: the game script runs as soon as it is parsed and at once looks up the canvas
    // and the score, lives and level spans, so they must stand before it. The bar's 44px height is
    // repeated as the canvas's top offset and in the script's innerHeight - 44, so all three
    // change together; the banner's top of 56px leaves 12px below the bar. The parentheses around
    // the autoplay choice are needed because + binds tighter than ?:.
    const std::string body =
        "<div id='bar'><span class='name'>接元宝</span><span class='stat' id='score'></span>"
        "<span class='stat' id='lives'></span><span class='stat' id='level'></span><span class='space'></span>"
        "<button class='btn' id='hello' onclick=\"showMessage('游戏内提示：接住元宝，躲开炸弹！')\">提示</button>"
        "<a class='btn' id='pay' href='" + HtmlEscape(portal->SiteUrl(Site::kPay, "/pay/")) + "'>充值</a>"
        "<a class='btn' id='kefu' href='" + HtmlEscape(portal->SiteUrl(Site::kPortal, "/kefu/")) + "'>客服</a>"
        "<a class='btn' id='forum' target='_blank' href='" + HtmlEscape(portal->SiteUrl(Site::kGame, "/wd/forum")) +
        "'>论坛</a><span id='status'></span></div>"
        "<canvas id='world'></canvas>" + FlashBannerHtml(*portal) + kGameScript +
        (portal->autoplay() ? kAutoplayScript : "");
    // With sid=2 the title reads "Morvane · 2 区". kGameStyle goes in as the extra head markup,
    // which Page places after the shared style, so its html,body background replaces the shared
    // body colour at equal specificity. The body is passed as finished markup and is not escaped
    // again.
    out->body = Page("Morvane · " + server + " 区", kGameStyle, body);
  });
}

}  // namespace demo
