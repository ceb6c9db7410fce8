// Plays the page in headless Chromium in real time, with sound, and prints per part: pictures,
// the median pictures a second, the 99th-percentile interval between pictures, the frames over
// 50 ms (all, and after the part's first second), and the sound's faults in the part (after
// its first second). A measurement, not a test: it asserts nothing.
// usage: node web/test/measure.mjs [QUERY]   (e.g. "?part=sphere-blobs&end=bouncing-blobs";
//        RU99_WEB_PAGE the built page folder, RU99_MEASURE_JSON a file for the raw figures)
// The sound's faults are what the page can see: the worklet's own count (web/audio-worklet.js)
// of starved render quanta and replayed or dropped blocks; on a page that plays through a
// script processor, the blocks its callbacks missed (a gap in their playback times).
import fs from "node:fs";
import { chromium } from "playwright-core";
import { serve, chromiumArgs } from "./serve.mjs";

const query = process.argv[2] || "";
const { server, origin } = await serve(process.env.RU99_WEB_PAGE);
const browser = await chromium.launch({ executablePath: process.env.RU99_CHROMIUM || "/usr/bin/chromium",
                                        headless: true, args: chromiumArgs });
const page = await browser.newPage({ viewport: { width: 1024, height: 860 } });
await page.addInitScript(() => {
  const m = (window.ru99Measure = { pictures: [], lines: [], processor: [] });
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    m.pictures.push(performance.now());
    return put.apply(this, args);
  };
  const log = console.log;
  console.log = function (...args) {
    m.lines.push([performance.now(), String(args[0])]);
    return log.apply(this, args);
  };
  const create = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    node.addEventListener("audioprocess", (e) => m.processor.push([performance.now(), e.playbackTime, e.outputBuffer.length]));
    return node;
  };
});
await page.goto(`${origin}/${query}`);
await page.waitForFunction(() => Module.ru99State === "ready", null, { timeout: 120000 });
await page.click("#start");
await page.waitForFunction(() => Module.ru99State !== "running", null, { timeout: 1800000, polling: 1000 });
const raw = await page.evaluate(() => ({
  ...window.ru99Measure,
  faults: (Module.ru99Audio && Module.ru99Audio.faults) || [], worklet: Boolean(Module.ru99Audio),
  origin: performance.timeOrigin, status: Module.ru99ExitStatus,
  rate: Module.ru99AudioContext ? Module.ru99AudioContext.sampleRate : 0,
}));
await browser.close();
server.close();
if (process.env.RU99_MEASURE_JSON) fs.writeFileSync(process.env.RU99_MEASURE_JSON, JSON.stringify(raw));

// Script processor: a callback whose playback time lies more than one block after the one
// before means the blocks between were not refilled (the browser played the stale one again);
// counted in render quanta of 128 frames, as the worklet counts.
const processorFaults = [];
for (let i = 1; i < raw.processor.length; ++i) {
  const [at, time, frames] = raw.processor[i];
  const step = frames / raw.rate;
  const missed = Math.round((time - raw.processor[i - 1][1]) / step) - 1;
  for (let k = 0; k < missed * frames / 128; ++k) processorFaults.push(at);
}
const faults = raw.faults.map((f) => f.at - raw.origin).concat(processorFaults);

const parts = [];
for (const [at, text] of raw.lines) {
  const m = / part (\S+) (start|end)$/.exec(text);
  if (!m) continue;
  if (m[2] === "start") parts.push({ name: m[1], start: at });
  else if (parts.length && parts[parts.length - 1].name === m[1]) parts[parts.length - 1].end = at;
}
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
console.log("| part | pictures | median pictures/s | p99 interval ms | frames > 50 ms | after 1st s | sound faults | after 1st s |");
console.log("|---|--:|--:|--:|--:|--:|--:|--:|");
for (const p of parts) {
  if (p.end === undefined) continue;
  const t = raw.pictures.filter((x) => x >= p.start && x <= p.end);
  const intervals = [];
  const late = [];
  for (let i = 1; i < t.length; ++i) {
    intervals.push(t[i] - t[i - 1]);
    if (t[i] - t[i - 1] > 50) late.push(t[i]);
  }
  intervals.sort((a, b) => a - b);
  const median = quantile(intervals, 0.5);
  const inPart = faults.filter((x) => x >= p.start && x <= p.end);
  console.log(`| ${p.name} | ${t.length} | ${(1000 / median).toFixed(1)} | ${quantile(intervals, 0.99).toFixed(1)} | ` +
              `${late.length} | ${late.filter((x) => x > p.start + 1000).length} | ${inPart.length} | ` +
              `${inPart.filter((x) => x > p.start + 1000).length} |`);
}
console.log(`exit status ${raw.status}; sound: ${raw.worklet ? "worklet" : raw.processor.length ? "script processor" : "none"}` +
            `, ${raw.processor.length} processor callbacks, ${faults.length} faults`);
