// The meters' page: the state from api/meters, then everything from the
// event stream api/events. Text first: every figure is written out, the
// chart has a sentence beside it.
"use strict";

const CHART_SECONDS = 300;   // what the chart shows
const CHART_SPACING = 0.1;   // at most one point per this many seconds
const meters = new Map();    // id -> card

const PREFIXES = [[1e-12, "p"], [1e-9, "n"], [1e-6, "\u00b5"], [1e-3, "m"], [1, ""], [1e3, "k"]];

// 0.012345 W -> ["12.35", "mW"]
function scaled(value, unit) {
  if (value === null || value === undefined || !isFinite(value)) return ["\u2014", unit];
  const size = Math.abs(value);
  let chosen = PREFIXES[4];
  if (size > 0) {
    for (const prefix of PREFIXES) if (size >= prefix[0] * 0.9995) chosen = prefix;
  }
  return [(value / chosen[0]).toPrecision(4), chosen[1] + unit];
}

function quantity(value, unit) {
  const [number, prefixed] = scaled(value, unit);
  return number === "\u2014" ? number : number + " " + prefixed;
}

function percent(value) {
  return value === null || value === undefined || !isFinite(value) ? "\u2014" : value.toPrecision(3) + " %";
}

function cardFor(meter) {
  let card = meters.get(meter.id);
  if (card) return card;
  const section = document.getElementById("meter-template").content.firstElementChild.cloneNode(true);
  const title = section.querySelector(".title");
  title.id = "meter-" + meter.id;
  section.setAttribute("aria-labelledby", title.id);
  section.dataset.id = meter.id;
  card = { section, points: [], unit: meter.unit, drawn: 0, pending: null, updates: 0 };
  meters.set(meter.id, card);
  document.getElementById("none").hidden = true;
  document.getElementById("meters").appendChild(section);
  fetch("api/meters/" + encodeURIComponent(meter.id) + "/readings")
    .then((answer) => (answer.ok ? answer.json() : null))
    .then((recent) => {
      if (!recent) return;
      const newer = card.points;
      card.points = recent.readings.map((r) => [r.t, r.value]);
      for (const p of newer) addPoint(card, p[0], p[1]);
      scheduleDraw(card);
    })
    .catch(() => {});
  return card;
}

function show(meter) {
  const card = cardFor(meter);
  const s = card.section;
  card.unit = meter.unit;
  s.querySelector(".title").textContent = (meter.detectorName || "Meter") + " \u2014 " + meter.serialNumber;
  const state = s.querySelector(".state");
  state.textContent = meter.connected ? "Connected" : "The meter is away: waiting for it to come back";
  state.classList.toggle("away", !meter.connected);
  s.querySelector(".head").textContent = meter.detectorName;
  s.querySelector(".serial").textContent = meter.serialNumber;
  s.querySelector(".port").textContent = meter.port;
  s.querySelector(".count").textContent = meter.readings;
  showAlarms(card, meter.alarms || []);
  showStatistics(card, meter.statistics);
  if (meter.reading) showReading(card, meter.reading);
  else if (!meter.connected) showReading(card, null);
}

function showAlarms(card, alarms) {
  const box = card.section.querySelector(".alarm");
  const texts = alarms.map((a) => "ALARM: " + a.text);
  const now = texts.join("\n");
  if (box.dataset.texts === now) return;
  box.dataset.texts = now;
  box.replaceChildren(...texts.map((t) => Object.assign(document.createElement("p"), { textContent: t })));
  box.hidden = texts.length === 0;
  card.section.classList.toggle("alarming", texts.length > 0);
}

function showStatistics(card, figures) {
  const s = card.section;
  s.querySelector(".period").textContent = figures ? (figures.running ? "(running)" : "(stopped)") : "(none yet)";
  for (const dd of s.querySelectorAll("[data-figure]")) {
    const name = dd.dataset.figure;
    const value = figures ? figures[name] : null;
    if (name === "readings") dd.textContent = figures ? String(value) : "\u2014";
    else if (name.endsWith("Percent")) dd.textContent = percent(value);
    else dd.textContent = quantity(value, card.unit);
  }
}

function showReading(card, reading) {
  const value = card.section.querySelector(".value");
  const [number, unit] = scaled(reading ? reading.value : null, card.unit);
  value.textContent = number;
  value.dataset.value = reading ? String(reading.value) : "";
  card.section.querySelector(".unit").textContent = unit;
  card.section.querySelector(".reading").setAttribute("aria-label", "Reading: " + number + " " + unit);
  card.updates += 1;
  card.section.dataset.updates = String(card.updates);
}

function addPoint(card, t, value) {
  const points = card.points;
  const last = points.length ? points[points.length - 1] : null;
  if (last && t < last[0]) points.length = 0;  // the port was opened again
  else if (last && t - last[0] < CHART_SPACING) return;
  points.push([t, value]);
  while (points.length && points[0][0] < t - CHART_SECONDS) points.shift();
}

function scheduleDraw(card) {
  if (card.pending) return;
  card.pending = requestAnimationFrame(() => {
    card.pending = null;
    draw(card);
  });
}

function draw(card) {
  const canvas = card.section.querySelector("canvas");
  const caption = card.section.querySelector(".chart-text");
  const context = canvas.getContext("2d");
  const style = getComputedStyle(document.documentElement);
  context.clearRect(0, 0, canvas.width, canvas.height);
  const points = card.points;
  if (points.length < 2) {
    caption.textContent = "No readings in the last minutes.";
    return;
  }
  let low = Infinity, high = -Infinity;
  for (const p of points) { low = Math.min(low, p[1]); high = Math.max(high, p[1]); }
  const first = points[0][0], span = Math.max(points[points.length - 1][0] - first, 1e-9);
  const spread = high - low || Math.abs(high) || 1;
  const margin = 8;
  context.strokeStyle = style.getPropertyValue("--trace").trim() || "#0b5cad";
  context.lineWidth = 2;
  context.beginPath();
  points.forEach((p, i) => {
    const x = margin + ((p[0] - first) / span) * (canvas.width - 2 * margin);
    const y = canvas.height - margin - ((p[1] - low) / spread) * (canvas.height - 2 * margin);
    if (i === 0) context.moveTo(x, y); else context.lineTo(x, y);
  });
  context.stroke();
  const minutes = Math.floor(span / 60), seconds = Math.round(span % 60);
  const text = "The last " + minutes + " min " + seconds + " s: from " + quantity(low, card.unit) + " to " +
               quantity(high, card.unit) + ", now " + quantity(points[points.length - 1][1], card.unit) + ".";
  caption.textContent = text;
  canvas.setAttribute("aria-label", "Chart of the readings. " + text);
}

function forget(id) {
  const card = meters.get(id);
  if (!card) return;
  card.section.remove();
  meters.delete(id);
  document.getElementById("none").hidden = meters.size > 0;
}

function listen() {
  const link = document.getElementById("link");
  const events = new EventSource("api/events");
  events.onopen = () => { link.textContent = "Live"; };
  events.onerror = () => { link.textContent = "Connection lost: trying again\u2026"; };
  events.addEventListener("meter", (e) => show(JSON.parse(e.data)));
  events.addEventListener("gone", (e) => forget(JSON.parse(e.data).id));
  events.addEventListener("reading", (e) => {
    const reading = JSON.parse(e.data);
    const card = meters.get(reading.id);
    if (!card) return;
    showReading(card, reading);
    addPoint(card, reading.t, reading.value);
    if (performance.now() - card.drawn > 250) {
      card.drawn = performance.now();
      scheduleDraw(card);
    }
  });
  events.addEventListener("alarm", (e) => {
    const alarm = JSON.parse(e.data);
    const card = meters.get(alarm.id);
    if (!card || alarm.state !== "alarm") return;  // an end shows with the next state
    const box = card.section.querySelector(".alarm");
    box.appendChild(Object.assign(document.createElement("p"), { textContent: "ALARM: " + alarm.text }));
    box.dataset.texts = "";  // the next state shows the alarms in force anew
    box.hidden = false;
    card.section.classList.add("alarming");
  });
}

fetch("api/meters")
  .then((answer) => answer.json())
  .then((list) => list.meters.forEach(show))
  .catch(() => {})
  .finally(listen);
