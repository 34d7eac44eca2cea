/*
 * Holds an HTML report page as two constant texts that go around a run's data: the first text,
 * then one JSON object, then the second. The first ends inside an open script element of type
 * application/json, which the browser keeps as text and does not run. The second closes that
 * element and adds the script that parses the data and fills the empty elements by their ids. An
 * id, a class or a data key renamed on one side must therefore be renamed on the other. Styles and
 * script are inline, so the page works as a single file.
 */
#include "report/html_page.hpp"

namespace tavu::test {
namespace {

// The policy lets the page's own inline script and style run and nothing load: a test's output is
// shown as text only, and should anything slip through it could reach nowhere.
constexpr std::string_view BEFORE_DATA = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'">
<title>Test report</title>
<style>
:root { --passed: #2f9e44; --failed: #e03131; --ignored: #adb5bd; --measured: #1c7ed6; --unfinished: #f08c00;
        --warned: #f59f00; --ink: #212529; --muted: #6c757d; --line: #dee2e6; --panel: #f8f9fa; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: var(--ink);
       background: #fff; }
header { padding: 18px 24px 12px; border-bottom: 1px solid var(--line); background: var(--panel); }
h1 { margin: 0 0 4px; font-size: 22px; display: flex; align-items: center; gap: 10px; }
h2 { font-size: 17px; margin: 0 0 10px; }
h3 { font-size: 14px; margin: 0; display: flex; gap: 8px; align-items: baseline; flex-wrap: wrap; }
code, pre, .mono { font-family: ui-monospace, "SFMono-Regular", Menlo, Consolas, "DejaVu Sans Mono", monospace;
                   font-size: 12.5px; }
#command { display: block; color: var(--muted); word-break: break-all; margin-bottom: 10px; }
.verdict { font-size: 13px; padding: 2px 10px; border-radius: 12px; color: #fff; }
.verdict.ok { background: var(--passed); } .verdict.failed { background: var(--failed); }
#counts { display: flex; flex-wrap: wrap; gap: 8px; margin: 0; padding: 0; list-style: none; }
#counts li { padding: 3px 10px; border-radius: 6px; background: #fff; border: 1px solid var(--line); }
#counts b { font-variant-numeric: tabular-nums; }
#counts .failed b { color: var(--failed); } #counts .passed b { color: var(--passed); }
.toolbar { display: flex; gap: 8px; align-items: center; flex-wrap: wrap; margin-bottom: 8px; }
#filter-bar { position: sticky; top: 0; z-index: 5; background: #fff; padding: 10px 24px;
              border-bottom: 1px solid var(--line); }
#filter { width: min(420px, 100%); padding: 6px 10px; border: 1px solid #ced4da; border-radius: 6px; font: inherit; }
#filter-count { color: var(--muted); }
main { padding: 0 24px 40px; }
section { margin-top: 22px; }
button { font: inherit; padding: 2px 10px; border: 1px solid #ced4da; background: #fff; border-radius: 5px;
         cursor: pointer; }
button:hover { background: var(--panel); }
.legend { display: flex; gap: 12px; color: var(--muted); margin-left: auto; flex-wrap: wrap; }
.swatch { display: inline-block; width: 10px; height: 10px; border-radius: 2px; margin-right: 4px;
          vertical-align: -1px; }
.hint { color: var(--muted); font-size: 12px; }
#timeline { position: relative; border: 1px solid var(--line); border-radius: 6px; overflow: hidden;
            user-select: none; }
#canvas { display: block; width: 100%; cursor: crosshair; }
#brush { position: absolute; top: 0; bottom: 0; pointer-events: none;
         background: rgba(28, 126, 214, 0.15); border: 1px solid rgba(28, 126, 214, 0.6); }
#tooltip { position: absolute; pointer-events: none; background: rgba(33, 37, 41, 0.94); color: #fff;
           padding: 6px 9px; border-radius: 5px; max-width: 460px; font-size: 12.5px; word-break: break-all; }
#tooltip .name { font-weight: 600; }
#selected { margin-top: 8px; padding: 8px 12px; border: 1px solid var(--line); border-radius: 6px;
            background: var(--panel); min-height: 38px; }
.badge { font-size: 11.5px; padding: 1px 7px; border-radius: 9px; color: #fff; white-space: nowrap; }
.badge.passed { background: var(--passed); } .badge.failed { background: var(--failed); }
.badge.ignored { background: #868e96; } .badge.measured { background: var(--measured); }
.badge.unfinished { background: var(--unfinished); }
.badge.warned { background: var(--warned); color: #212529; }
.badge.flaky { background: #ae3ec9; } .badge.retried { background: #495057; }
.test-link { color: inherit; text-decoration: none; border-bottom: 1px dotted #adb5bd; cursor: pointer;
             word-break: break-all; }
.test-link:hover { color: var(--measured); }
.failure { border: 1px solid #ffc9c9; border-left: 4px solid var(--failed); border-radius: 6px;
           padding: 10px 12px; margin-bottom: 10px; }
.where { color: var(--muted); font-size: 12.5px; margin: 2px 0 6px; word-break: break-all; }
pre { margin: 0; padding: 8px 10px; background: var(--panel); border-radius: 5px; overflow: auto; max-height: 420px;
      white-space: pre-wrap; word-break: break-all; }
pre.message { background: #fff5f5; color: #a51111; }
.omitted { display: block; margin: 6px 0; color: var(--muted); font-style: italic; }
details summary { cursor: pointer; color: var(--muted); margin: 6px 0 4px; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 4px 8px; border-bottom: 1px solid #f1f3f5; vertical-align: top; }
th { color: var(--muted); font-weight: 500; border-bottom: 1px solid var(--line); }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.bar-cell { width: 30%; }
.time-bar { height: 8px; border-radius: 4px; background: var(--measured); opacity: 0.55; }
.more, .none { color: var(--muted); margin: 6px 0; }
</style>
</head>
<body>
<header>
<h1><span id="program"></span><span id="verdict" class="verdict"></span></h1>
<code id="command"></code>
<ul id="counts"></ul>
</header>
<div id="filter-bar">
<input id="filter" type="search" placeholder="Filter tests by name" autocomplete="off" spellcheck="false">
<span id="filter-count"></span>
</div>
<main>
<section id="timeline-section">
<h2>Timeline</h2>
<div class="toolbar">
<button id="zoom-fit" title="Show the whole run">Fit</button>
<button id="zoom-in" title="Zoom in">+</button>
<button id="zoom-out" title="Zoom out">&minus;</button>
<button id="pan-left" title="Earlier">&larr;</button>
<button id="pan-right" title="Later">&rarr;</button>
<span id="range" class="hint"></span>
<span class="legend">
<span><i class="swatch" style="background:var(--passed)"></i>passed</span>
<span><i class="swatch" style="background:var(--failed)"></i>failed</span>
<span><i class="swatch" style="background:var(--ignored)"></i>ignored</span>
<span><i class="swatch" style="background:var(--measured)"></i>benchmark</span>
<span><i class="swatch" style="background:var(--unfinished)"></i>did not finish</span>
<span><i class="swatch" style="background:var(--warned)"></i>long-running</span>
</span>
</div>
<div id="timeline"><canvas id="canvas"></canvas><div id="brush" hidden></div><div id="tooltip" hidden></div></div>
<div class="hint">One lane per test running at the same time. Drag across the timeline to zoom into a stretch,
Ctrl+wheel to zoom, double-click to see the whole run; click a bar for its test.</div>
<div id="selected"><span class="hint">No test selected.</span></div>
</section>
<section id="failures-section"><h2>Failures</h2><div id="failures"></div></section>
<section id="slowest-section"><h2>Slowest tests</h2><div id="slowest"></div></section>
<section id="ignored-section"><h2>Ignored tests</h2><div id="ignored"></div></section>
<section id="benchmarks-section"><h2>Benchmarks</h2><div id="benchmarks"></div></section>
<section id="tests-section"><h2>All tests</h2><div id="tests"></div></section>
</main>
<script id="run-data" type="application/json">)page";

// A test is known by its position in data.tests, and the other lists refer to it by that number.
// The filter sets one flag per test in `matches`; render() then redraws the lists and the
// timeline, where tests that do not match are dimmed, not removed. Zooming and panning go through
// zoomTo(), which keeps the view inside the run: in a run of 5000 µs, asking for 4998 to 5000
// shows 4990 to 5000. As a raw string, the text reaches the browser with its backslashes intact,
// and it must not contain its own closing delimiter.
constexpr std::string_view AFTER_DATA = R"page(</script>
<script>
"use strict";
(function () {
  // data.tests[i]: [name, outcome, start, end, lane, warned?], times in microseconds from the run's start.
  const NAME = 0, OUTCOME = 1, START = 2, END = 3, LANE = 4, WARNED = 5;
  // By outcome code; `rank` decides the colour of tests merged into one mark (the worst shows).
  const OUTCOMES = [
    { word: "passed", css: "passed", color: "#2f9e44", rank: 2 },
    { word: "failed", css: "failed", color: "#e03131", rank: 5 },
    { word: "ignored", css: "ignored", color: "#adb5bd", rank: 0 },
    { word: "measured", css: "measured", color: "#1c7ed6", rank: 1 },
    { word: "time limit exceeded", css: "failed", color: "#c92a2a", rank: 4 },
    { word: "did not finish", css: "unfinished", color: "#f08c00", rank: 3 },
  ];
  const WARNED_COLOR = "#f59f00";
  const LIST_LIMIT = 200;   // rows of a list drawn at once; the filter finds the others
  const SLOWEST = 15;
  const AXIS = 24, GUTTER = 56, MIN_BAR = 3;  // pixels; a narrower test merges with its neighbours

  const data = JSON.parse(document.getElementById("run-data").textContent);
  const tests = data.tests;
  const lowerNames = tests.map((t) => t[NAME].toLowerCase());
  // data.retried: the tests that ran more than once; one that passed at last is flaky.
  const attemptsOf = new Map(data.retried.map((r) => [r.test, r.attempts]));
  let matches = new Uint8Array(tests.length).fill(1);
  let filterText = "";
  let selected = -1;

  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (key === "text") node.textContent = value;
      else if (key === "class") node.className = value;
      else node.setAttribute(key, value);
    }
    for (const child of children) if (child !== null && child !== undefined) node.append(child);
    return node;
  }
  function formatTime(us) {
    if (us < 1000) return us + " \u00b5s";
    if (us < 1e6) return (us / 1000).toFixed(us < 1e4 ? 2 : 1) + " ms";
    return (us / 1e6).toFixed(2) + " s";
  }
  function duration(i) { return tests[i][END] - tests[i][START]; }
  function badge(outcome) { const o = OUTCOMES[outcome]; return el("span", { class: "badge " + o.css, text: o.word }); }
  function passed(i) { return tests[i][OUTCOME] === 0; }
  function attemptsWords(i) {
    const n = attemptsOf.get(i);
    return passed(i) ? "flaky, attempt " + n : n + " attempts";
  }
  function attemptsBadge(i) {
    if (!attemptsOf.has(i)) return null;
    return el("span", { class: "badge " + (passed(i) ? "flaky" : "retried"), text: attemptsWords(i) });
  }
  // The outcome of a test in a table, with its attempts and its long-running warning when it had them.
  function outcomeMarks(i) {
    const marks = el("span", {}, badge(tests[i][OUTCOME]));
    if (attemptsOf.has(i)) marks.append(" ", attemptsBadge(i));
    if (tests[i].length > WARNED) marks.append(" ", el("span", { class: "badge warned", text: "long-running" }));
    return marks;
  }
  function testLink(i) {
    const link = el("a", { class: "test-link", text: tests[i][NAME], tabindex: "0" });
    link.addEventListener("click", () => select(i, true));
    link.addEventListener("keydown", (e) => { if (e.key === "Enter") select(i, true); });
    return link;
  }
  function shellWord(word) {
    return /^[A-Za-z0-9_\/.:=,+@%-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
  }

  // The summary.
  document.title = data.program + " \u2013 test report";
  document.getElementById("program").textContent = data.program;
  const verdict = document.getElementById("verdict");
  verdict.textContent = data.ok ? "ok" : "FAILED";
  verdict.classList.add(data.ok ? "ok" : "failed");
  document.getElementById("command").textContent = data.command_line.map(shellWord).join(" ");
  const counts = document.getElementById("counts");
  const COUNTS = [["passed", "passed"], ["failed", "failed"], ["ignored", "ignored"], ["measured", "measured"],
                  ["filtered_out", "filtered out"]];
  for (const [key, word] of COUNTS) {
    counts.append(el("li", { class: key }, el("b", { text: String(data[key]) }), " " + word));
  }
  const flaky = data.retried.filter((r) => passed(r.test)).length;
  if (flaky > 0) counts.append(el("li", {}, el("b", { text: String(flaky) }), " flaky"));
  counts.append(el("li", {}, "finished in ", el("b", { text: (data.time_us / 1e6).toFixed(2) + "s" })));
  counts.append(el("li", {}, el("b", { text: String(data.lanes) }), data.lanes === 1 ? " lane" : " lanes"));
  if (data.seed !== null) counts.append(el("li", {}, "shuffle seed ", el("b", { text: data.seed })));

  // The timeline: per lane, its tests in start order (a lane's tests never overlap, so their ends
  // are in order too).
  const lanes = Math.max(1, data.lanes);
  const byLane = Array.from({ length: lanes }, () => []);
  tests.forEach((t, i) => byLane[t[LANE]].push(i));
  for (const list of byLane) list.sort((a, b) => tests[a][START] - tests[b][START]);
  const runEnd = Math.max(1, data.time_us, ...byLane.map((l) => (l.length ? tests[l.at(-1)][END] : 0)));
  const laneHeight = lanes <= 8 ? 24 : Math.max(6, Math.min(24, Math.floor(420 / lanes)));
  const canvas = document.getElementById("canvas");
  const box = document.getElementById("timeline");
  const tooltip = document.getElementById("tooltip");
  const brush = document.getElementById("brush");
  const context = canvas.getContext("2d");
  let view = { start: 0, end: runEnd };
  let drawn = 0;

  function plotWidth() { return Math.max(10, box.clientWidth - GUTTER); }
  function xOf(us) { return GUTTER + ((us - view.start) / (view.end - view.start)) * plotWidth(); }
  function timeAt(x) { return view.start + ((x - GUTTER) / plotWidth()) * (view.end - view.start); }
  // The first test of `list` that ends at or after `us`.
  function firstEndingAfter(list, us) {
    let low = 0, high = list.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (tests[list[mid]][END] < us) low = mid + 1; else high = mid;
    }
    return low;
  }
  function niceStep(span) {
    const raw = span / 8, power = Math.pow(10, Math.floor(Math.log10(raw))), f = raw / power;
    return power * (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10);
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = box.clientWidth, height = AXIS + lanes * laneHeight + 4;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.height = height + "px";
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, width, height);
    context.font = "11px system-ui, sans-serif";
    context.textBaseline = "middle";

    for (let lane = 0; lane < lanes; lane++) {
      const y = AXIS + lane * laneHeight;
      if (lane % 2) {
        context.fillStyle = "#f8f9fa";
        context.fillRect(GUTTER, y, width - GUTTER, laneHeight);
      }
      if (laneHeight >= 12) {
        context.fillStyle = "#6c757d";
        context.fillText("lane " + (lane + 1), 6, y + laneHeight / 2);
      }
    }
    const step = niceStep(view.end - view.start);
    context.fillStyle = "#6c757d";
    context.strokeStyle = "#e9ecef";
    for (let tick = Math.ceil(view.start / step) * step; tick <= view.end; tick += step) {
      const x = Math.round(xOf(tick)) + 0.5;
      context.beginPath(); context.moveTo(x, AXIS - 6); context.lineTo(x, height); context.stroke();
      const label = formatTime(Math.round(tick));
      if (x + 3 + context.measureText(label).width < width) context.fillText(label, x + 3, AXIS / 2 - 2);
    }
    drawn = 0;
    const warned = [];
    for (let lane = 0; lane < lanes; lane++) {
      const y = AXIS + lane * laneHeight;
      const list = byLane[lane];
      let block = null;  // tests too narrow to draw alone, merged: {x0, x1, rank, outcome, lit}
      const flush = () => {
        if (block) mark(block.x0, block.x1, y, OUTCOMES[block.outcome].color, block.lit);
        block = null;
      };
      for (let k = firstEndingAfter(list, view.start); k < list.length; k++) {
        const i = list[k], t = tests[i];
        if (t[START] > view.end) break;
        if (t.length > WARNED) warned.push(i);
        const x0 = Math.max(GUTTER, xOf(t[START])), x1 = Math.min(width, xOf(t[END]));
        if (x1 - x0 >= MIN_BAR) { flush(); bar(i, x0, x1, y); continue; }
        const rank = OUTCOMES[t[OUTCOME]].rank;
        if (block && x0 <= block.x1 + 1) {
          block.x1 = Math.max(block.x1, x0 + 1, x1);
          if (rank > block.rank) { block.rank = rank; block.outcome = t[OUTCOME]; }
          block.lit = block.lit || matches[i] === 1;
        } else {
          flush();
          block = { x0: x0, x1: Math.max(x0 + 1, x1), rank: rank, outcome: t[OUTCOME], lit: matches[i] === 1 };
        }
      }
      flush();
    }
    for (const i of warned) {
      const x = xOf(tests[i][WARNED]), y = AXIS + tests[i][LANE] * laneHeight + 1;
      context.fillStyle = WARNED_COLOR;
      context.beginPath();
      context.moveTo(x - 5, y); context.lineTo(x + 5, y); context.lineTo(x, y + 7);
      context.fill();
    }
    if (selected >= 0) {
      const t = tests[selected], y = AXIS + t[LANE] * laneHeight;
      const x0 = xOf(t[START]), x1 = Math.max(xOf(t[END]), x0 + 2);
      context.strokeStyle = "#212529"; context.lineWidth = 2;
      context.strokeRect(x0 - 1, y + 1, x1 - x0 + 2, laneHeight - 2);
      context.lineWidth = 1;
      // Where the selected test is drawn, for tools that drive the page.
      canvas.dataset.selection = [x0, y, x1 - x0, laneHeight].map((v) => v.toFixed(1)).join(" ");
    }
    canvas.dataset.marks = String(drawn);
    document.getElementById("range").textContent = "showing " + formatTime(Math.round(view.start)) + " \u2013 " +
      formatTime(Math.round(view.end)) + " of " + formatTime(runEnd);
  }
  function mark(x0, x1, y, color, lit) {
    context.globalAlpha = lit ? 1 : 0.15;
    context.fillStyle = color;
    context.fillRect(x0, y + 2, Math.max(1, x1 - x0), laneHeight - 4);
    context.globalAlpha = 1;
    drawn++;
  }
  function bar(i, x0, x1, y) {
    const t = tests[i];
    mark(x0, x1 - 1, y, OUTCOMES[t[OUTCOME]].color, matches[i] === 1);
    if (x1 - x0 > 40 && laneHeight >= 14) {
      // The whole name when it fits, else its last part, which tells tests of one module apart.
      const room = x1 - x0 - 8;
      const name = t[NAME];
      const label = context.measureText(name).width <= room ? name : name.slice(name.lastIndexOf("::") + 2);
      context.save();
      context.beginPath(); context.rect(x0 + 3, y, x1 - x0 - 6, laneHeight); context.clip();
      context.fillStyle = t[OUTCOME] === 2 ? "#212529" : "#fff";
      context.fillText(label, x0 + 4, y + laneHeight / 2);
      context.restore();
    }
  }

  // The test under a point of the canvas: the one covering that time on that lane, else the nearest
  // within a few pixels.
  function testAt(x, y) {
    const lane = Math.floor((y - AXIS) / laneHeight);
    if (lane < 0 || lane >= lanes || x < GUTTER) return -1;
    const list = byLane[lane], us = timeAt(x), slack = (4 * (view.end - view.start)) / plotWidth();
    const k = firstEndingAfter(list, us - slack);
    let best = -1, bestDistance = Infinity;
    for (let j = k; j < list.length && tests[list[j]][START] <= us + slack; j++) {
      const t = tests[list[j]];
      const distance = us < t[START] ? t[START] - us : us > t[END] ? us - t[END] : 0;
      if (distance < bestDistance) { best = list[j]; bestDistance = distance; }
    }
    return best;
  }
  function describe(i) {
    const t = tests[i];
    const parts = [OUTCOMES[t[OUTCOME]].word, formatTime(duration(i)), "started at " + formatTime(t[START]),
                   "lane " + (t[LANE] + 1)];
    if (attemptsOf.has(i)) parts.splice(1, 0, attemptsWords(i));
    if (t.length > WARNED) parts.push("long-running warning at " + formatTime(t[WARNED]));
    return parts.join(" \u00b7 ");
  }
  function pointer(e) {
    const r = canvas.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  }

  let dragFrom = null;
  canvas.addEventListener("mousedown", (e) => { dragFrom = pointer(e).x; });
  window.addEventListener("mouseup", (e) => {
    if (dragFrom === null) return;
    const p = pointer(e), from = dragFrom;
    dragFrom = null;
    brush.hidden = true;
    if (Math.abs(p.x - from) > 4) {
      zoomTo(timeAt(Math.min(from, p.x)), timeAt(Math.max(from, p.x)));
    } else if (e.target === canvas) {
      const i = testAt(p.x, p.y);
      if (i >= 0) select(i, false);
    }
  });
  canvas.addEventListener("mousemove", (e) => {
    const p = pointer(e);
    if (dragFrom !== null && Math.abs(p.x - dragFrom) > 4) {
      brush.hidden = false;
      brush.style.left = Math.min(dragFrom, p.x) + "px";
      brush.style.width = Math.abs(p.x - dragFrom) + "px";
    }
    const i = testAt(p.x, p.y);
    if (i < 0) { tooltip.hidden = true; return; }
    tooltip.replaceChildren(el("div", { class: "name", text: tests[i][NAME] }), el("div", { text: describe(i) }));
    tooltip.hidden = false;
    const left = Math.min(p.x + 14, box.clientWidth - tooltip.offsetWidth - 4);
    const top = p.y + 16 + tooltip.offsetHeight > box.clientHeight ? p.y - tooltip.offsetHeight - 8 : p.y + 16;
    tooltip.style.left = Math.max(0, left) + "px";
    tooltip.style.top = Math.max(0, top) + "px";
  });
  canvas.addEventListener("mouseleave", () => { tooltip.hidden = true; });
  canvas.addEventListener("dblclick", () => zoomTo(0, runEnd));
  canvas.addEventListener("wheel", (e) => {
    if (!e.ctrlKey) return;
    e.preventDefault();
    zoomAround(timeAt(pointer(e).x), e.deltaY < 0 ? 0.5 : 2);
  }, { passive: false });

  function zoomTo(start, end) {
    // Times are whole microseconds: a view narrower than ten of them shows nothing more.
    const span = Math.min(runEnd, Math.max(end - start, 10));
    start = Math.max(0, Math.min(start, runEnd - span));
    view = { start: start, end: start + span };
    draw();
  }
  function zoomAround(us, factor) {
    const span = (view.end - view.start) * factor;
    const before = (us - view.start) / (view.end - view.start);
    zoomTo(us - before * span, us + (1 - before) * span);
  }
  document.getElementById("zoom-fit").addEventListener("click", () => zoomTo(0, runEnd));
  document.getElementById("zoom-in").addEventListener("click", () => zoomAround((view.start + view.end) / 2, 0.5));
  document.getElementById("zoom-out").addEventListener("click", () => zoomAround((view.start + view.end) / 2, 2));
  const pan = (side) => { const s = (side * (view.end - view.start)) / 2; zoomTo(view.start + s, view.end + s); };
  document.getElementById("pan-left").addEventListener("click", () => pan(-1));
  document.getElementById("pan-right").addEventListener("click", () => pan(1));

  const failureOf = new Map(data.failures.map((f, k) => [f.test, k]));
  function select(i, reveal) {
    selected = i;
    const t = tests[i];
    if (reveal) {
      // Centred, wide enough to show it among its neighbours.
      const span = Math.max(duration(i) * 4, runEnd / 50, 1);
      const middle = (t[START] + t[END]) / 2;
      zoomTo(middle - span / 2, middle + span / 2);
      document.getElementById("timeline-section").scrollIntoView({ block: "start" });
    } else {
      draw();
    }
    const panel = document.getElementById("selected");
    const heading = el("h3", {}, badge(t[OUTCOME]), attemptsBadge(i), el("span", { class: "mono", text: t[NAME] }));
    panel.replaceChildren(heading, el("div", { class: "where", text: describe(i) }));
    if (failureOf.has(i)) {
      const failure = data.failures[failureOf.get(i)];
      if (failure.message !== "") panel.append(el("pre", { class: "message", text: failure.message }));
      const link = el("a", { href: "#failure-" + failureOf.get(i), text: "output and details" });
      panel.append(el("div", { class: "where" }, link));
    }
  }

  // The lists, redrawn when the filter changes.
  function limited(container, rows, render, empty) {
    const shown = rows.slice(0, LIST_LIMIT);
    container.replaceChildren(shown.length ? render(shown) : el("p", { class: "none", text: empty }));
    if (rows.length > shown.length) {
      const more = (rows.length - shown.length) + " more not shown; narrow the filter to see them.";
      container.append(el("p", { class: "more", text: more }));
    }
  }
  function table(headers, rows) {
    const head = el("tr", {}, ...headers.map(([text, css]) => el("th", { class: css || "", text: text })));
    return el("table", {}, el("thead", {}, head), el("tbody", {}, ...rows));
  }
  function cell(content, css) {
    return typeof content === "string" ? el("td", { class: css || "", text: content })
                                       : el("td", { class: css || "" }, content);
  }
  function row(...cells) { return el("tr", {}, ...cells); }
  function output(failure) {
    const pre = el("pre", { class: "output" }, failure.output);
    if (failure.omitted > 0) {
      const cut = "[" + failure.omitted + " bytes of output not shown: the page keeps the start and the end]";
      pre.append(el("span", { class: "omitted", text: cut }), failure.output_end);
    }
    const lines = (failure.output + failure.output_end).split("\n").length - 1;
    const summary = el("summary", { text: "output, " + lines + (lines === 1 ? " line" : " lines") });
    // A few failures are read one after the other; many, one by one.
    return el("details", data.failures.length <= 20 ? { open: "" } : {}, summary, pre);
  }
  function renderFailures() {
    const rows = data.failures.map((f, k) => [f, k]).filter(([f]) => matches[f.test]);
    const empty = data.failures.length ? "No failure matches the filter." : "No test failed.";
    limited(document.getElementById("failures"), rows, (shown) => el("div", {}, ...shown.map(([f, k]) => {
      const where = (f.location ? "declared at " + f.location + " \u00b7 " : "") + formatTime(duration(f.test));
      return el("article", { class: "failure", id: "failure-" + k },
        el("h3", {}, badge(tests[f.test][OUTCOME]), attemptsBadge(f.test), testLink(f.test)),
        el("div", { class: "where", text: where }),
        f.message !== "" ? el("pre", { class: "message", text: f.message }) : null,
        f.output !== "" || f.omitted > 0 ? output(f) : null);
    })), empty);
  }
  function noTest() { return tests.length ? "No test matches the filter." : "No test ran."; }
  function renderSlowest() {
    const rows = tests.map((t, i) => i).filter((i) => matches[i]);
    rows.sort((a, b) => duration(b) - duration(a));
    rows.length = Math.min(rows.length, SLOWEST);
    const longest = rows.length ? Math.max(1, duration(rows[0])) : 1;
    const headers = [["test"], ["outcome"], ["time", "num"], [""]];
    limited(document.getElementById("slowest"), rows, (shown) => table(headers, shown.map((i) => {
      const width = "width:" + ((100 * duration(i)) / longest).toFixed(1) + "%";
      return row(cell(testLink(i)), cell(outcomeMarks(i)), cell(formatTime(duration(i)), "num"),
                 cell(el("div", { class: "time-bar", style: width }), "bar-cell"));
    })), noTest());
  }
  function renderNotes(id, notes, headers, empty) {
    document.getElementById(id + "-section").hidden = notes.length === 0;
    const rows = notes.filter((n) => matches[n.test]);
    limited(document.getElementById(id), rows, (shown) => table(headers, shown.map((n) =>
      row(cell(testLink(n.test)), cell(n.text === null ? "" : n.text, "mono")))), empty);
  }
  const byName = tests.map((t, i) => i);
  byName.sort((a, b) => (tests[a][NAME] < tests[b][NAME] ? -1 : tests[a][NAME] > tests[b][NAME] ? 1 : a - b));
  function renderTests() {
    const rows = byName.filter((i) => matches[i]);
    const headers = [["test"], ["outcome"], ["time", "num"], ["started", "num"], ["lane", "num"]];
    limited(document.getElementById("tests"), rows, (shown) => table(headers, shown.map((i) => {
      const t = tests[i];
      return row(cell(testLink(i)), cell(outcomeMarks(i)), cell(formatTime(duration(i)), "num"),
                 cell(formatTime(t[START]), "num"), cell(String(t[LANE] + 1), "num"));
    })), noTest());
  }
  function render() {
    let count = 0;
    for (let i = 0; i < tests.length; i++) {
      matches[i] = filterText === "" || lowerNames[i].includes(filterText) ? 1 : 0;
      count += matches[i];
    }
    document.getElementById("filter-count").textContent =
      filterText === "" ? tests.length + " tests" : count + " of " + tests.length + " tests match";
    renderFailures();
    renderSlowest();
    renderNotes("ignored", data.ignored_tests, [["test"], ["reason"]], "No ignored test matches the filter.");
    renderNotes("benchmarks", data.benchmarks, [["benchmark"], ["figures"]],
                "No benchmark matches the filter.");
    renderTests();
    draw();
  }

  const filter = document.getElementById("filter");
  filter.addEventListener("input", () => { filterText = filter.value.toLowerCase(); render(); });
  window.addEventListener("resize", draw);
  render();
  document.body.dataset.renderMs = performance.now().toFixed(0);
  document.body.dataset.ready = "true";
})();
</script>
</body>
</html>
)page";

}  // namespace

// The view refers to static storage and stays valid for the whole program. The JSON that follows
// must not contain a closing script tag, even inside a test's output, because the HTML parser
// would end the data there; writing the less-than sign as a JSON escape avoids it. The script
// calls array methods on tests, retried, failures, ignored_tests, benchmarks and command_line, so
// these must be arrays even when empty. A missing seed must be null, since another value is shown.
// A large seed is better sent as a string: JSON.parse can round numbers above 2^53.
std::string_view html_page_before_data() { return BEFORE_DATA; }
// Has to follow the JSON directly, as it begins by closing the data element. The script reads a
// test as an array: ["a::b", 1, 0, 1500, 0] is a failed test that took 1.50 ms on the lane shown
// as 1, since lanes count from 0 in the data and must stay below data.lanes. A sixth element is
// the time of the long-running warning; it is detected by array length, so a test without one must
// leave it out, not send null. The outcome number indexes the OUTCOMES table, so its codes and
// rows must keep the same order.
std::string_view html_page_after_data() { return AFTER_DATA; }

}  // namespace tavu::test
