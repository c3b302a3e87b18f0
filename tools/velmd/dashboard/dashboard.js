// velmd's dashboard: the current readings large, and one uPlot chart per
// kind over the last minutes, fed by polling the JSON API once a second.
"use strict";

const WINDOW_SECONDS = 600;
const KINDS = {
  temperature: { unit: "°C", decimals: 1 },
  fan: { unit: "RPM", decimals: 0 },
  voltage: { unit: "V", decimals: 3 },
};
const COLOURS = ["#4dc9f6", "#f67019", "#f53794", "#acc236", "#a66bff", "#00a950", "#ffd166", "#58595b"];

const charts = {};  // by kind: {plot, sensors: [index into the API's sensors], data}
let lastUnixMs = 0;

function byKind(sensors) {
  const groups = {};
  sensors.forEach((sensor, index) => {
    (groups[sensor.kind] = groups[sensor.kind] || []).push(index);
  });
  return groups;
}

function section(kind) {
  return document.querySelector(`section[data-kind="${kind}"]`);
}

function plotWidth(element) {
  return Math.max(240, element.clientWidth);
}

function makeChart(kind, sensors, indexes, times, columns) {
  const element = section(kind).querySelector(".plot");
  const options = {
    width: plotWidth(element),
    height: 220,
    series: [{}].concat(indexes.map((index, n) => ({
      label: sensors[index].label,
      stroke: COLOURS[n % COLOURS.length],
      width: 2,
      spanGaps: false,
      points: { show: false },
      value: (u, v) => (v == null ? "–" : v.toFixed(KINDS[kind].decimals) + " " + KINDS[kind].unit),
    }))),
    axes: [{ stroke: "#8b96a5", grid: { stroke: "#2a313b" } },
           { stroke: "#8b96a5", grid: { stroke: "#2a313b" }, size: 60 }],
    scales: { x: { time: true } },
  };
  const data = [times].concat(columns);
  charts[kind] = { plot: new uPlot(options, data, element), indexes, data, element };
  showPoints(charts[kind]);
}

// What the plot itself holds, for a reader of the page (the tests, a person).
function showPoints(chart) {
  chart.element.dataset.points = String(chart.plot.data[0].length);
}

function showValues(kind, sensors, indexes) {
  const box = section(kind).querySelector(".values");
  box.replaceChildren(...indexes.map((index) => {
    const sensor = sensors[index];
    const item = document.createElement("div");
    item.className = "value" + (sensor.value == null ? " missing" : "");
    const number = sensor.value == null ? "N/A" : sensor.value.toFixed(KINDS[kind].decimals);
    item.innerHTML = '<div><span class="number"></span><span class="unit"></span></div><div class="label"></div>';
    item.querySelector(".number").textContent = number;
    item.querySelector(".unit").textContent = KINDS[kind].unit;
    item.querySelector(".label").textContent = sensor.label;
    return item;
  }));
}

function append(kind, seconds, sensors) {
  const chart = charts[kind];
  chart.data[0].push(seconds);
  chart.indexes.forEach((index, n) => chart.data[n + 1].push(sensors[index].value));
  const oldest = seconds - WINDOW_SECONDS;
  while (chart.data[0].length && chart.data[0][0] < oldest) chart.data.forEach((column) => column.shift());
  chart.plot.setData(chart.data);
  showPoints(chart);
}

function setStatus(text, bad) {
  const status = document.getElementById("status");
  status.textContent = text;
  status.classList.toggle("bad", bad);
}

async function start() {
  const current = await (await fetch("/api/sensors", { cache: "no-store" })).json();
  const seconds = Math.min(WINDOW_SECONDS, current.history_seconds);
  const history = await (await fetch(`/api/history?seconds=${seconds}`, { cache: "no-store" })).json();
  const groups = byKind(history.sensors);
  const times = history.unix_ms.map((ms) => ms / 1000);
  for (const kind of Object.keys(KINDS)) {
    const indexes = groups[kind] || [];
    if (!indexes.length) { section(kind).hidden = true; continue; }
    makeChart(kind, history.sensors, indexes, times.slice(), indexes.map((i) => history.sensors[i].values.slice()));
  }
  lastUnixMs = history.unix_ms.length ? history.unix_ms[history.unix_ms.length - 1] : 0;
  poll();
  setInterval(poll, 1000);
  window.addEventListener("resize", () => {
    for (const chart of Object.values(charts)) chart.plot.setSize({ width: plotWidth(chart.element), height: 220 });
  });
}

async function poll() {
  try {
    const response = await fetch("/api/sensors", { cache: "no-store" });
    const document_ = await response.json();
    const board = document_.board;
    const name = board.product.startsWith(board.maker) ? board.product : `${board.maker} ${board.product}`;
    document.getElementById("board").textContent = name + (document_.simulated ? " (simulated)" : "");
    document.title = `velmd: ${document_.board.name}`;
    const groups = byKind(document_.sensors);
    for (const kind of Object.keys(charts)) showValues(kind, document_.sensors, groups[kind] || []);
    if (document_.ok) {
      setStatus(`read at ${new Date(document_.unix_ms).toLocaleTimeString()}`, false);
    } else {
      setStatus(document_.problem || `the read failed: ${(document_.read || {}).failed_exports}`, true);
    }
    if (document_.unix_ms && document_.unix_ms !== lastUnixMs) {
      lastUnixMs = document_.unix_ms;
      for (const kind of Object.keys(charts)) append(kind, document_.unix_ms / 1000, document_.sensors);
    }
  } catch (problem) {
    setStatus(`velmd does not answer (${problem.message})`, true);
  }
}

start().catch((problem) => setStatus(`the dashboard could not start: ${problem.message}`, true));
