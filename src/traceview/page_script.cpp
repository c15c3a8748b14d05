/*
 * Holds the script that draws the page in the browser. It parses the JSON in the data element,
 * adds up the time differences of each lane into arrays counted from the page's start, fills the
 * summary table, notes and legend once, and then draws the rate chart and the timeline. All
 * drawing and hit testing share the visible range v0 to v1, in microseconds; the wheel, a drag and
 * the button change it and call draw again. Visible events are found by binary search, so the
 * times within a lane must not decrease.
 */
#include "traceview/page_script.h"

namespace traceview {

// The tables of kinds, verdicts and faults are indexed by number, so their order must follow the
// C++ enums and mark bits. Code 6176 reads as kind 6176 & 15 = 0, verdict (6176 >> 4) & 7 = 2 and
// faults 6176 >> 10 = 6: a damaged block with check and trailer wrong. PRIORITY and BY_PRIORITY
// must stay inverses, since a pixel column stores the priority and looks the colour up from it.
// Lengths are bytes times the byte time, 133 bytes at 1041.667 us making about 138.5 ms. The raw
// string ends at its first closing js delimiter, which the script must not contain.
const char* const kPageScript = R"js(
"use strict";
const failures = [];
window.addEventListener("error", (e) => {
  failures.push(String(e.message));
  document.body.dataset.errors = String(failures.length);
  document.getElementById("errors").textContent = "error in the page: " + failures.join("; ");
});
const D = JSON.parse(document.getElementById("data").textContent);
const KIND = ["block", "block frame cut short", "name frame", "end of batch", "EOT", "ACK", "NAK",
              "CAN", "stray bytes"];
const VERDICT = ["accepted", "repeated", "damaged", "cut short", "refused", "unanswered"];
const COLOUR = ["#3f9b4f", "#e89a2c", "#d7263d", "#7b2cbf", "#c2185b", "#9aa5b1"];
const PRIORITY = [0, 2, 4, 5, 3, 1];  // the worst is drawn where frames share a pixel
const BY_PRIORITY = [0, 5, 1, 4, 2, 3];
const REPLY = {5: ["#2e7d32", 0], 6: ["#e53935", 1], 7: ["#111", 3]};
const FAULTS = [["~", "flipped bit"], ["+", "doubled"], ["?", "garbage"],
                ["_", "dropped before it"], ["-", "silence before it"],
                ["|", "cable pulled before it"], ["*", "several at one byte"]];
const WORDS = {"TX": "sent", "RX": "received", "A>B": "A to B", "B>A": "B to A"};

// The lanes' events decoded: times from the page's start (us), codes, numbers, lengths.
const lanes = D.lanes.map((lane) => {
  const n = lane.events.length / 3;
  const t = new Float64Array(n), code = new Int32Array(n), num = new Int32Array(n);
  const len = new Float64Array(n);
  const byteTime = D.traces[lane.trace].summary.byteTimeUs;
  let at = D.start;
  for (let i = 0; i < n; i++) {
    at += lane.events[3 * i];
    t[i] = at - D.start;
    code[i] = lane.events[3 * i + 1];
    num[i] = lane.events[3 * i + 2];
    const kind = code[i] & 15;
    len[i] = (kind === 0 ? 133 : kind === 2 ? 15 : kind === 3 ? 3 : num[i] || 1) * byteTime;
  }
  const fn = lane.faults.length / 2, ft = new Float64Array(fn), fm = new Int32Array(fn);
  at = D.start;
  for (let i = 0; i < fn; i++) {
    at += lane.faults[2 * i];
    ft[i] = at - D.start;
    fm[i] = lane.faults[2 * i + 1];
  }
  const trace = D.traces[lane.trace];
  const label = (D.traces.length > 1 ? trace.label + " " : "") + lane.direction + " " +
                (WORDS[lane.direction] || "");
  return {t, code, num, len, ft, fm, trace: lane.trace, label, bytes: lane.bytes,
          names: lane.names, direction: lane.direction};
});

let end = 1;
for (const trace of D.traces) end = Math.max(end, trace.summary.last + trace.shift - D.start);
let v0 = 0, v1 = end * 1.01;
// A view given in the address: #from=SECONDS&to=SECONDS.
{
  const asked = new URLSearchParams(location.hash.slice(1));
  const from = parseFloat(asked.get("from")), to = parseFloat(asked.get("to"));
  if (from >= 0 && to > from) { v0 = from * 1e6; v1 = to * 1e6; }
}

function seconds(us) { return (us / 1e6).toFixed(us < 1e7 ? 3 : 1) + " s"; }
function span(us) {
  return us >= 1e6 ? (us / 1e6).toFixed(2) + " s" : (us / 1e3).toFixed(1) + " ms";
}
function el(tag, attrs, text) {
  const e = document.createElement(tag);
  for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
  if (text !== undefined) e.textContent = text;
  return e;
}

// ---- the summary table
function summaryTable() {
  const table = document.getElementById("summary");
  const head = el("tr");
  head.append(el("th", {}, ""));
  D.traces.forEach((t) => head.append(el("th", {}, t.label)));
  table.append(head);
  const rate = (s) => {
    if (s.payloadBytes === 0) return "none stored";
    const sec = (s.payloadTo - s.payloadFrom) / 1e6;
    if (sec <= 0) return s.payloadBytes + " bytes";
    const bps = s.payloadBytes / sec;
    const line = s.lineSpeed ? ", " + (bps / (s.lineSpeed / 10) * 100).toFixed(1) +
                               "% of the line" : "";
    return Math.round(bps) + " bytes/s" + line;
  };
  const speed = (s) => {
    if (s.rateGiven) return (1e7 / s.byteTimeUs).toFixed(0) + " bit/s (heading)";
    if (!s.byteTimeUs) return "not shown (no frame answered)";
    return s.lineSpeed ? "about " + s.lineSpeed + " bit/s (from the replies)"
                       : "unpaced: faster than any line speed";
  };
  const faults = (s) => {
    const words = [];
    s.lineFaults.forEach((n, i) => { if (n) words.push(FAULTS[i][0] + " " + FAULTS[i][1] + " x" + n); });
    return words.length ? words.join(", ") : "none marked";
  };
  const damagedKinds = (s) => {
    const kinds = [["complement", s.damagedComplement], ["check byte", s.damagedCheck],
                   ["trailer", s.damagedTrailer], ["cut short", s.cutShort],
                   ["name frame", s.damagedNames]].filter(([, n]) => n);
    return kinds.length ? kinds.map(([word, n]) => word + " " + n).join(", ") : "nothing";
  };
  const rows = [
    ["file", "files", (s) => s.files.length ? s.files.join(", ") :
                               s.blockFrames ? "one file, no name frame" : "none"],
    ["block frames", "blockFrames"], ["blocks (frames less repeats)", "blocks"],
    ["repeats", "repeats"], ["damaged frames", "damaged"],
    ["  what was wrong", "damagedKinds", damagedKinds], ["refused names", "refusedNames"],
    ["ACK / NAK / CAN", "replies", (s) => s.acks + " / " + s.naks + " / " + s.cans],
    ["time-outs (after 1 s of silence)", "timeouts"],
    ["stray bytes", "strayBytes"],
    ["longest gap", "longestGap", (s, t) => span(s.longestGap) + " at " +
        seconds(s.longestGapAt + t.shift - D.start)],
    ["line speed", "speed", speed], ["payload rate", "rate", rate],
    ["line faults (simulator)", "lineFaults", faults],
  ];
  for (const [label, key, format] of rows) {
    const tr = el("tr");
    tr.append(el("th", {}, label));
    D.traces.forEach((t, i) => {
      const s = t.summary;
      const value = format ? format(s, t) : s[key];
      const bad = !format && value > 0 && /damag|cut|refused|time|repeat|stray/.test(key);
      tr.append(el("td", {id: "sum-" + key + "-" + i, "data-key": key,
                          class: (format ? "" : "n") + (bad ? " bad" : "")}, String(value)));
    });
    table.append(tr);
  }
  const notes = document.getElementById("notes");
  D.traces.forEach((t) => {
    notes.append(el("div", {class: "notes"}, (t.path === t.label ? t.label : t.label + ": " + t.path) +
      (t.unread ? "  (" + t.unread + " lines that are no trace row, left out)" : "")));
    for (const n of t.notes) notes.append(el("div", {class: "notes"}, "  " + n));
  });
  for (const a of D.alignments) {
    const t = D.traces[a.trace];
    notes.append(el("div", {class: "notes"}, a.matches ?
      "Lined up on " + a.matches + " frames found whole in both (" + D.traces[0].label + " " +
        a.first + ", " + t.label + " " + a.second + "): " + t.label + "'s times moved by " +
        (a.offset / 1e3).toFixed(3) + " ms" :
      "Not lined up: no frame is found whole in both " + D.traces[0].label + " and " + t.label +
        "; " + t.label + " starts at its own zero"));
  }
}

function legend() {
  const box = document.getElementById("legend");
  const items = [["accepted", COLOUR[0]], ["repeated", COLOUR[1]], ["damaged", COLOUR[2]],
                 ["cut short", COLOUR[3]], ["refused (name or frame answered NAK)", COLOUR[4]],
                 ["unanswered", COLOUR[5]], ["ACK", REPLY[5][0]], ["NAK", REPLY[6][0]],
                 ["CAN", REPLY[7][0]], ["line fault", "#000"], ["gap of 0.5 s or more", "#c9ced4"]];
  for (const [word, colour] of items) {
    const s = el("span");
    const i = el("i");
    i.style.background = colour;
    s.append(i, word);
    box.append(s);
  }
}

// ---- drawing
const LEFT = 180, RIGHT = 16, LANE = 40, RATE = 130, AXIS = 22;
const rateCanvas = document.getElementById("rate");
const lineCanvas = document.getElementById("timeline");
let width = 800;

function fit(canvas, h) {
  const ratio = window.devicePixelRatio || 1;
  width = Math.max(400, document.getElementById("charts").clientWidth);
  canvas.width = width * ratio;
  canvas.height = h * ratio;
  canvas.style.width = width + "px";
  canvas.style.height = h + "px";
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  return g;
}
function plotWidth() { return width - LEFT - RIGHT; }
function xOf(t) { return LEFT + (t - v0) / (v1 - v0) * plotWidth(); }
function tOf(x) { return v0 + (x - LEFT) / plotWidth() * (v1 - v0); }
function firstAtOrAfter(arr, value) {
  let lo = 0, hi = arr.length;
  while (lo < hi) { const mid = (lo + hi) >> 1; if (arr[mid] < value) lo = mid + 1; else hi = mid; }
  return lo;
}
function niceStep(range, pixels) {
  const raw = range / Math.max(1, pixels / 90);
  const p = Math.pow(10, Math.floor(Math.log10(raw)));
  for (const m of [1, 2, 5, 10]) if (m * p >= raw) return m * p;
  return 10 * p;
}

function drawRate() {
  const g = fit(rateCanvas, RATE);
  const w = plotWidth(), top = 14, h = RATE - top - 6;
  g.clearRect(0, 0, width, RATE);
  // About eight blocks a bin, so that a slow line's rate is no comb of single blocks.
  let stored = 0;
  lanes.forEach((lane) => {
    for (let i = firstAtOrAfter(lane.t, v0); i < lane.t.length && lane.t[i] <= v1; i++) {
      if (lane.code[i] & 128) stored++;
    }
  });
  const bins = Math.max(10, Math.min(Math.floor(w / 4), Math.floor(stored / 8)));
  const binUs = (v1 - v0) / bins;
  const series = D.traces.map(() => new Float64Array(bins));
  const repeats = new Int32Array(bins);
  // Each block stored is spread over the time since the one before it (its own time after a
  // long pause), so that the rate is no comb of whole blocks falling in one bin or the next.
  const spread = (s, from, to, bytes) => {
    const b0 = Math.max(0, Math.floor((from - v0) / binUs));
    const b1 = Math.min(bins - 1, Math.floor((to - v0) / binUs));
    for (let b = b0; b <= b1; b++) {
      const lo = Math.max(from, v0 + b * binUs), hi = Math.min(to, v0 + (b + 1) * binUs);
      if (hi > lo) s[b] += bytes * (hi - lo) / (to - from);
    }
  };
  lanes.forEach((lane) => {
    const s = series[lane.trace];
    let previous = -Infinity;
    for (let i = 0; i < lane.t.length; i++) {
      if (lane.code[i] & 128) {
        const t = lane.t[i], len = Math.max(1, lane.len[i]);
        if (t - previous <= 2e6) spread(s, previous, t, 128); else spread(s, t, t + len, 128);
        previous = t;
      }
      if ((lane.code[i] & 512) && lane.t[i] >= v0 && lane.t[i] <= v1) {
        repeats[Math.min(bins - 1, Math.floor((lane.t[i] - v0) / binUs))]++;
      }
    }
  });
  let top1 = 1, topRepeats = 1;
  series.forEach((s) => s.forEach((v) => { top1 = Math.max(top1, v / (binUs / 1e6)); }));
  repeats.forEach((v) => { topRepeats = Math.max(topRepeats, v); });
  const lineSpeed = D.traces[0].summary.lineSpeed;
  if (lineSpeed) top1 = Math.max(top1, lineSpeed / 10);
  top1 *= 1.1;
  g.fillStyle = "#fff";
  g.fillRect(LEFT, top, w, h);
  g.strokeStyle = "#dde2e7";
  g.strokeRect(LEFT + 0.5, top + 0.5, w, h);
  g.fillStyle = "#44505c";
  g.font = "11px system-ui, sans-serif";
  g.fillText("payload bytes/s", 4, top + 10);
  g.fillText(Math.round(top1 / 1.1).toLocaleString("en"), 4, top + 24);
  g.fillStyle = "rgba(215,38,61,0.45)";
  g.fillText(repeats.some((v) => v) ? "repeats, bars (" + topRepeats + " at most)" :
             "no repeats here", 4, top + h - 4);
  for (let b = 0; b < bins; b++) {
    if (!repeats[b]) continue;
    const bh = Math.max(2, repeats[b] / topRepeats * h * 0.3);
    g.fillRect(LEFT + b * w / bins, top + h - bh, Math.max(1, w / bins - 1), bh);
  }
  if (lineSpeed) {
    const y = top + h - (lineSpeed / 10) / top1 * h;
    g.strokeStyle = "#9aa5b1";
    g.setLineDash([4, 3]);
    g.beginPath(); g.moveTo(LEFT, y); g.lineTo(LEFT + w, y); g.stroke();
    g.setLineDash([]);
    g.fillStyle = "#66717c";
    g.fillText("the line: " + lineSpeed / 10 + " bytes/s", LEFT + 4, y - 3);
  }
  const colours = ["#1f5fa8", "#2a9d8f", "#8d6e63"];
  series.forEach((s, i) => {
    g.strokeStyle = colours[i % 3];
    g.lineWidth = 1.5;
    g.beginPath();
    for (let b = 0; b < bins; b++) {
      const x = LEFT + (b + 0.5) * w / bins, y = top + h - s[b] / (binUs / 1e6) / top1 * h;
      if (b) g.lineTo(x, y); else g.moveTo(x, y);
    }
    g.stroke();
    if (D.traces.length > 1) {
      g.fillStyle = colours[i % 3];
      g.fillRect(4, top + 34 + 14 * i, 10, 3);
      g.fillText("at " + D.traces[i].label, 18, top + 38 + 14 * i);
    }
  });
  g.lineWidth = 1;
}

function drawTimeline() {
  const h = lanes.length * LANE + AXIS + 4;
  const g = fit(lineCanvas, h);
  const w = plotWidth();
  g.clearRect(0, 0, width, h);
  g.font = "11px system-ui, sans-serif";
  lanes.forEach((lane, i) => {
    const y = i * LANE;
    g.fillStyle = i % 2 ? "#f3f5f7" : "#fff";
    g.fillRect(LEFT, y, w, LANE);
    g.fillStyle = "#1d2733";
    g.fillText(lane.label, 4, y + LANE / 2 + 4);
  });
  // The gaps, over the lanes of their trace.
  D.traces.forEach((trace, ti) => {
    const own = lanes.map((l, i) => [l, i]).filter(([l]) => l.trace === ti).map(([, i]) => i);
    for (const [from, to] of trace.gaps) {
      const x0 = Math.max(LEFT, xOf(from)), x1 = Math.min(LEFT + w, xOf(to));
      if (x1 <= LEFT || x0 >= LEFT + w) continue;
      for (const i of own) {
        g.fillStyle = "rgba(150,160,170,0.35)";
        g.fillRect(x0, i * LANE + 1, Math.max(1, x1 - x0), LANE - 2);
      }
      if (x1 - x0 > 44) {
        g.fillStyle = "#44505c";
        g.fillText("gap " + span(to - from), x0 + 3, own[0] * LANE + 11);
      }
    }
  });
  lanes.forEach((lane, i) => {
    const y = i * LANE;
    const cols = new Int8Array(Math.ceil(w) + 2).fill(-1);
    const replies = new Int8Array(Math.ceil(w) + 2).fill(-1);
    const from = Math.max(0, firstAtOrAfter(lane.t, v0) - 1);
    for (let j = from; j < lane.t.length && lane.t[j] <= v1; j++) {
      const kind = lane.code[j] & 15, verdict = (lane.code[j] >> 4) & 7;
      const x0 = xOf(lane.t[j]), x1 = xOf(lane.t[j] + lane.len[j]);
      if (x1 < LEFT || x0 > LEFT + w) continue;
      const col = Math.max(0, Math.min(cols.length - 1, Math.floor(x0 - LEFT)));
      if (kind >= 5 && kind <= 7) {
        let p = REPLY[kind][1];
        if (lane.code[j] & 256) p = 2;
        replies[col] = Math.max(replies[col], p);
      } else if (kind === 8) {
        replies[col] = Math.max(replies[col], 4);
      } else if (x1 - x0 >= 2) {
        g.fillStyle = COLOUR[verdict];
        g.fillRect(x0, y + 8, Math.max(1, x1 - x0 - 0.6), LANE - 18);
      } else {
        cols[col] = Math.max(cols[col], PRIORITY[verdict]);
      }
    }
    let lastLabel = -100;
    g.font = "10px system-ui, sans-serif";
    for (let c = 0; c < cols.length; c++) {
      if (cols[c] >= 0) {
        g.fillStyle = COLOUR[BY_PRIORITY[cols[c]]];
        g.fillRect(LEFT + c, y + 8, 1, LANE - 18);
      }
      if (replies[c] >= 0) {
        const colour = [REPLY[5][0], REPLY[6][0], "#ff6f00", REPLY[7][0], "#66717c"][replies[c]];
        g.fillStyle = colour;
        const tall = replies[c] === 0 ? LANE - 18 : LANE - 8;
        g.fillRect(LEFT + c, y + (LANE - tall) / 2, replies[c] === 0 ? 1 : 2, tall);
        if (replies[c] === 2 && c - lastLabel > 60) {
          g.fillText("time-out", LEFT + c + 3, y + LANE - 2);
          lastLabel = c;
        }
      }
    }
    // The line's faults: a small triangle above the lane, at the byte struck.
    const ff = firstAtOrAfter(lane.ft, v0);
    g.fillStyle = "#000";
    let lastX = -10;
    for (let j = ff; j < lane.ft.length && lane.ft[j] <= v1; j++) {
      const x = xOf(lane.ft[j]);
      if (x - lastX < 1) continue;
      lastX = x;
      g.beginPath();
      g.moveTo(x - 3, y + 1); g.lineTo(x + 3, y + 1); g.lineTo(x, y + 7);
      g.fill();
    }
  });
  // The time axis.
  const y = lanes.length * LANE;
  g.strokeStyle = "#9aa5b1";
  g.beginPath(); g.moveTo(LEFT, y + 0.5); g.lineTo(LEFT + w, y + 0.5); g.stroke();
  const step = niceStep(v1 - v0, w);
  g.fillStyle = "#44505c";
  for (let t = Math.ceil(v0 / step) * step; t <= v1; t += step) {
    const x = xOf(t);
    g.fillRect(x, y, 1, 4);
    const label = step >= 1e3 ?
        (t / 1e6).toFixed(Math.max(0, Math.ceil(-Math.log10(step / 1e6) - 1e-9))) + " s" :
        (t / 1e3).toFixed(Math.max(0, Math.ceil(-Math.log10(step / 1e3) - 1e-9))) + " ms";
    g.fillText(label, x - 12, y + 15);
  }
  document.getElementById("view").textContent =
    "shown: " + seconds(v0) + " to " + seconds(v1) + " (" + span(v1 - v0) + ")";
}

function draw() {
  drawRate();
  drawTimeline();
  document.body.dataset.state = "drawn";
}

// ---- a frame's row, as the trace names it
function hex2(n) { return n.toString(16).toUpperCase().padStart(2, "0") + "h"; }
function rowOf(lane, j) {
  const code = lane.code[j], kind = code & 15, verdict = (code >> 4) & 7, faults = code >> 10;
  const trace = D.traces[lane.trace];
  const at = Math.round(lane.t[j] + D.start - trace.shift);
  const bytes = lane.bytes[j];
  const values = bytes ? bytes.match(/[0-9A-F]{2}/g).map((h) => parseInt(h, 16)) : null;
  const part = (word, bit, found, expected) => (faults & bit) ?
      word + (values ? " " + hex2(found) + " wrong, expected " + hex2(expected) : " wrong") :
      word + " right";
  let name = KIND[kind];
  if (kind === 0) {
    let sum = 0;
    if (values) for (let i = 3; i < 131; i++) sum = (sum + values[i]) & 255;
    name = "block " + lane.num[j] + ": " +
      part("complement", 1, values && values[2], 255 - lane.num[j]) + ", " +
      part("check", 2, values && values[131], sum) + ", " +
      part("trailer", 4, values && values[132], 0x15);
  } else if (kind === 1) {
    name += ": " + lane.num[j] + " of 133 bytes";
  } else if (kind === 2) {
    name += " " + (lane.names[j] || "") + ": check " + ((faults & 8) ? "wrong" : "right") +
            ", end " + ((faults & 16) ? "wrong" : "right");
  } else if (kind === 8) {
    name = lane.num[j] + " stray bytes (no frame)";
  }
  let text = String(at).padStart(12) + " " + lane.direction.padEnd(3) + " " + name + "\n" +
             "  at " + seconds(lane.t[j]) + " on the page's axis; " + trace.label;
  if (kind <= 4) text += "; " + VERDICT[verdict] + ((code & 512) && verdict !== 1 ? ", a repeat" : "");
  if (code & 256) text += "; after a silence: a time-out";
  if (bytes) {
    const groups = bytes.match(/[0-9A-F]{2}./g) || [];
    for (let i = 0; i < groups.length; i += 16) text += "\n  " + groups.slice(i, i + 16).join("");
    if (/[~+?_\-|*]/.test(bytes)) {
      text += "\n  " + FAULTS.filter((f) => bytes.includes(f[0])).map((f) => f[0] + " " + f[1]).join(", ");
    }
  }
  return text;
}

function hit(x, y) {
  const i = Math.floor(y / LANE);
  if (i < 0 || i >= lanes.length || x < LEFT) return null;
  const lane = lanes[i], t = tOf(x);
  const j0 = firstAtOrAfter(lane.t, t);
  let best = null, bestD = 5;
  for (let j = Math.max(0, j0 - 4); j < Math.min(lane.t.length, j0 + 4); j++) {
    const x0 = xOf(lane.t[j]), x1 = Math.max(x0 + 1, xOf(lane.t[j] + lane.len[j]));
    const d = x < x0 ? x0 - x : x > x1 ? x - x1 : 0;
    if (d < bestD) { bestD = d; best = [lane, j]; }
  }
  return best;
}

const tip = document.getElementById("tip");
lineCanvas.addEventListener("mousemove", (e) => {
  const r = lineCanvas.getBoundingClientRect();
  if (drag) return;
  const found = hit(e.clientX - r.left, e.clientY - r.top);
  if (!found) { tip.style.display = "none"; return; }
  tip.textContent = rowOf(found[0], found[1]);
  tip.style.display = "block";
  const charts = document.getElementById("charts").getBoundingClientRect();
  tip.style.left = Math.min(e.clientX - charts.left + 14, charts.width - 420) + "px";
  tip.style.top = (e.clientY - charts.top + 16) + "px";
});
lineCanvas.addEventListener("mouseleave", () => { tip.style.display = "none"; });
let drag = null;
for (const c of [lineCanvas, rateCanvas]) {
  c.addEventListener("wheel", (e) => {
    e.preventDefault();
    const r = c.getBoundingClientRect(), t = tOf(e.clientX - r.left);
    const f = Math.pow(1.2, e.deltaY / 100);
    const nv0 = t - (t - v0) * f, nv1 = t + (v1 - t) * f;
    if (nv1 - nv0 > 50) { v0 = Math.max(-end * 0.05, nv0); v1 = Math.min(end * 1.05, nv1); draw(); }
  }, {passive: false});
  c.addEventListener("mousedown", (e) => { drag = {x: e.clientX, v0, v1, moved: false}; });
}
window.addEventListener("mousemove", (e) => {
  if (!drag) return;
  const dx = e.clientX - drag.x;
  if (Math.abs(dx) > 2) drag.moved = true;
  const dt = dx / plotWidth() * (drag.v1 - drag.v0);
  v0 = drag.v0 - dt; v1 = drag.v1 - dt;
  draw();
});
window.addEventListener("mouseup", (e) => {
  if (drag && !drag.moved && e.target === lineCanvas) {
    const r = lineCanvas.getBoundingClientRect();
    const found = hit(e.clientX - r.left, e.clientY - r.top);
    document.getElementById("row").textContent = found ? rowOf(found[0], found[1]) :
      "(no frame there)";
  }
  drag = null;
});
document.getElementById("whole").addEventListener("click", () => { v0 = 0; v1 = end * 1.01; draw(); });
window.addEventListener("resize", draw);

summaryTable();
legend();
draw();
// How long the page took to open, from the start of its loading to the first drawing.
document.body.dataset.openedMs = String(Math.round(performance.now()));
)js";

}  // namespace traceview
