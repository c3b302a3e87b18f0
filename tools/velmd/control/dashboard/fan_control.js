// Fan control on velmd's dashboard: each controlled fan's curve with the
// point it stands at now and its state, from /api/fans every two seconds.
// Without --control velmd has no /api/fans and the section stays hidden.
"use strict";

const fanCharts = {};  // by fan label: {plot, element}

function fanState(fan) {
  if (fan.failsafe) return "failsafe: " + fan.cause.replaceAll("_", " ");
  if (fan.stalled) return "stall alarm";
  if (fan.manual !== null) return "manual " + fan.manual.toFixed(0) + " %";
  if (fan.spinning_up) return "spinning up";
  return "on its curve";
}

// The curve's duty at a temperature: linear between points, flat beyond.
function curveAt(curve, celsius) {
  if (celsius <= curve[0][0]) return curve[0][1];
  for (let i = 1; i < curve.length; ++i) {
    const [t0, d0] = curve[i - 1], [t1, d1] = curve[i];
    if (celsius <= t1) return d0 + (d1 - d0) * (celsius - t0) / (t1 - t0);
  }
  return curve[curve.length - 1][1];
}

// uPlot wants one ascending x: the curve's points, ten degrees either side,
// and the temperature the curve reads now, which the second series marks.
function fanData(fan) {
  const temperatures = fan.curve.map((p) => p[0]);
  const xs = [...new Set([temperatures[0] - 10, ...temperatures, temperatures[temperatures.length - 1] + 10,
    fan.held_celsius])].sort((a, b) => a - b);
  const now = xs.map((x) => (x === fan.held_celsius ? fan.duty : null));
  return [xs, xs.map((x) => curveAt(fan.curve, x)), now];
}

function fanChart(fan, box) {
  const element = document.createElement("div");
  element.className = "fan";
  element.innerHTML = "<h3></h3><p class=\"state\"></p><div class=\"plot\"></div>";
  element.querySelector("h3").textContent = fan.fan;
  box.appendChild(element);
  const options = {
    width: element.querySelector(".plot").clientWidth || 320,
    height: 200,
    scales: { x: { time: false }, y: { range: [0, 100] } },
    series: [
      { label: "°C", value: (u, v) => (v == null ? "–" : v.toFixed(1) + " °C") },
      { label: "curve", stroke: "#4dc9f6", width: 2, points: { show: false } },
      { label: "now", stroke: "#f67019", width: 0, points: { show: true, size: 10, fill: "#f67019" } },
    ],
    axes: [{ stroke: "#8b96a5", grid: { stroke: "#2a313b" } },
           { stroke: "#8b96a5", grid: { stroke: "#2a313b" }, values: (u, ticks) => ticks.map((t) => t + " %") }],
  };
  return { plot: new uPlot(options, fanData(fan), element.querySelector(".plot")), element };
}

async function pollFans() {
  try {
    const response = await fetch("/api/fans");
    if (!response.ok) return;
    const report = await response.json();
    const section = document.getElementById("fan-control");
    section.hidden = false;
    const box = section.querySelector(".fans");
    for (const fan of report.fans) {
      const chart = fanCharts[fan.fan] || (fanCharts[fan.fan] = fanChart(fan, box));
      chart.plot.setData(fanData(fan));
      chart.element.dataset.state = fan.failsafe ? "failsafe" : "normal";
      chart.element.dataset.points = chart.plot.data[0].length;
      chart.element.querySelector(".state").textContent =
        fanState(fan) + " · " + fan.duty.toFixed(0) + " % at " + fan.held_celsius.toFixed(1) + " °C" +
        (fan.rpm === null ? "" : " · " + fan.rpm.toFixed(0) + " RPM");
    }
    section.querySelector(".hand-backs").textContent = report.dry_run
      ? "a dry run: nothing is written"
      : report.hand_backs + " hand-backs to the firmware so far";
  } catch (error) {
    // The readings' own poll says when velmd cannot be reached.
  } finally {
    setTimeout(pollFans, 2000);
  }
}

pollFans();
