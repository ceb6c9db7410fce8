// Drives the ru99 page in Debian's headless Chromium, kept off the network: the show plays with
// pictures, sound and its sync marks, starts at a part from the URL, ends on Escape, and at a
// fixed rate draws the pictures the native program draws.
// Needs the built page (scripts/web.sh --build-only) and the native program with its data
// (build/ru99, build/data). Run: node --test web/test/page.test.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { chromiumArgs, root, serve } from "./serve.mjs";

const pageDir = process.env.RU99_WEB_PAGE || path.join(root, "build-web/page");
const native = process.env.RU99_NATIVE || path.join(root, "build/ru99");
const nativeData = process.env.RU99_NATIVE_DATA || path.join(root, "build/data");
const shots = process.env.RU99_WEB_SHOTS || path.join(root, "build-web/shots");

let server, origin, browser;

before(async () => {
  for (const f of ["index.html", "page.js", "audio-worklet.js", "ru99.js", "ru99.wasm", "ru99.data"])
    assert.ok(fs.existsSync(path.join(pageDir, f)), `${pageDir}/${f} is missing: run scripts/web.sh --build-only`);
  fs.mkdirSync(shots, { recursive: true });
  ({ server, origin } = await serve(pageDir));
  browser = await chromium.launch({ executablePath: process.env.RU99_CHROMIUM || "/usr/bin/chromium",
                                    headless: true, args: chromiumArgs });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Opens the page with a query, clicks Start, and keeps every line the program prints with the
// time it arrived.
async function startShow(query) {
  const page = await browser.newPage({ viewport: { width: 1024, height: 860 } });
  // Each picture's time, as the page put it on the canvas.
  await page.addInitScript(() => {
    const times = (window.ru99PictureTimes = []);
    const lines = (window.ru99LineTimes = []);
    const log = console.log;
    console.log = function (...args) {
      lines.push([performance.timeOrigin + performance.now(), String(args[0])]);
      return log.apply(this, args);
    };
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      times.push(performance.timeOrigin + performance.now());
      return put.apply(this, args);
    };
  });
  const lines = [];
  const errors = [];
  page.on("console", (m) => lines.push({ text: m.text(), at: Date.now() }));
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => Module.ru99State === "ready", null, { timeout: 60000 });
  const clicked = Date.now();
  await page.click("#start");
  return { page, lines, errors, clicked };
}

async function waitForLine(run, pattern, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const line = run.lines.find((l) => pattern.test(l.text));
    if (line) return line;
    assert.deepEqual(run.errors, [], "the page reported errors");
    if (Date.now() > end) assert.fail(`no line ${pattern} in ${timeout} ms; got:\n` +
                                      run.lines.slice(-10).map((l) => l.text).join("\n"));
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The screen as the browser shows it: a screenshot of the canvas, saved, with the number of its
// colours and the share of pixels that are not black.
async function screenshotStats(page, name) {
  const png = await page.locator("#screen").screenshot({ path: path.join(shots, name) });
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bmp = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const g = c.getContext("2d");
    g.drawImage(bmp, 0, 0);
    const d = g.getImageData(0, 0, bmp.width, bmp.height).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) {
      colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      if (d[i] + d[i + 1] + d[i + 2] > 24) ++lit;
    }
    return { colours: colours.size, lit: lit / (d.length / 4), width: bmp.width, height: bmp.height };
  }, png.toString("base64"));
}

const showTime = (line) => Number(/\[\s*([\d.]+) s/.exec(line.text)[1]);

// The show time at which the native program, at 60 frames a second, logs a line of the first two
// parts: where the timeline puts the first mark and the second part's start.
let nativeStartLog;
function nativeShowTime(pattern) {
  nativeStartLog ??= execFileSync(native, ["--data", nativeData, "--headless", "--fps", "60", "--log", "--end", "stills"],
                                  { encoding: "utf8" }).split("\n");
  const text = nativeStartLog.find((t) => pattern.test(t));
  assert.ok(text, `the native program logs no ${pattern}`);
  return showTime({ text });
}

// The canvas's box on the page and the page's own size.
const canvasBox = (page) => page.evaluate(() => {
  const r = document.getElementById("screen").getBoundingClientRect();
  return { width: r.width, height: r.height, viewWidth: innerWidth, viewHeight: innerHeight,
           fullscreen: document.fullscreenElement ? document.fullscreenElement.id : null,
           button: document.getElementById("fullscreen-now").textContent };
});

// The lowest median pictures a second each part must keep in real time, with room for a
// machine shared with other work (on a quiet one every part keeps about 60).
const kFloors = {
  "opening-walk": 45, "stills": 45, "bent-tube": 45, "sphere-blobs": 45, "fly-scenes": 45, "credits": 45,
  "model-balls": 45, "desert": 45, "bouncing-blobs": 45, "greetings": 45, "poem-walk": 45,
};

// Per part, from the page's own times: the pictures' median rate and 99th-percentile interval,
// the frames over 50 ms after the part's first second, and the sound's faults (the worklet's
// starved quanta and replayed or dropped blocks) after its first second.
function partFigures(lines, pictures, faults) {
  const parts = [];
  for (const [at, text] of lines) {
    const m = / part (\S+) (start|end)$/.exec(text);
    if (m && m[2] === "start") parts.push({ name: m[1], start: at });
    else if (m && parts.length && parts.at(-1).name === m[1]) parts.at(-1).end = at;
  }
  return parts.filter((p) => p.end !== undefined).map((p) => {
    const t = pictures.filter((x) => x >= p.start && x <= p.end);
    const intervals = t.slice(1).map((x, i) => x - t[i]).sort((a, b) => a - b);
    const q = (f) => intervals[Math.min(intervals.length - 1, Math.floor(f * intervals.length))];
    const settled = (x) => x > p.start + 1000 && x <= p.end;
    return { name: p.name, pictures: t.length, fps: 1000 / q(0.5), p99: q(0.99),
             slow: t.slice(1).filter((x, i) => x - t[i] > 50 && settled(x)).length,
             faults: faults.filter((f) => settled(f.at)).map((f) => `${f.kind} at ${((f.at - p.start) / 1000).toFixed(2)} s`) };
  });
}

test("the page plays the whole show in real time: pictures at 4:3, every part's frame rate, sound unbroken, sync marks",
     { timeout: 1200000 }, async () => {
  const run = await startShow("");
  const { page } = run;
  const start = await waitForLine(run, /part opening-walk start/, 60000);
  await page.waitForTimeout(5000);
  const shot = await screenshotStats(page, "opening-walk.png");
  assert.ok(shot.width > 300 && shot.height > 200, `canvas shown at ${shot.width}x${shot.height}`);
  assert.ok(shot.colours > 200 && shot.lit > 0.5, `a blank-looking screen: ${JSON.stringify(shot)}`);
  const windowed = await canvasBox(page);
  assert.ok(Math.abs(windowed.width / windowed.height - 4 / 3) < 0.01, `windowed canvas ${JSON.stringify(windowed)}`);

  // The first mark (254) is passed by the music's clock: the frame that shows it is logged at
  // the show time the native program logs it at, about that long after the part began.
  const firstMark = nativeShowTime(/ sync 254$/);
  const sync = await waitForLine(run, /sync 254/, 60000);
  assert.ok(Math.abs(showTime(sync) - firstMark) < 0.1, `sync 254 logged at ${sync.text}, natively at ${firstMark} s`);
  const seconds = (sync.at - start.at) / 1000;
  assert.ok(seconds > firstMark - 3 && seconds < firstMark + 5, `sync 254 came ${seconds} s after the part began`);

  const state = await page.evaluate(() => ({
    audio: Module.ru99AudioContext && Module.ru99AudioContext.state,
    rate: Module.ru99AudioContext && Module.ru99AudioContext.sampleRate,
    worklet: Boolean(Module.ru99Audio),
    blocks: Module.ru99AudioBlocks, peak: Module.ru99AudioPeak, pictures: Module.ru99Pictures }));
  assert.equal(state.audio, "running");
  assert.equal(state.rate, 44100);
  assert.ok(state.worklet, "the sound does not play through the worklet");
  // The sound was pulled from the music kit in real time, and it is not silence.
  const pulled = (state.blocks * 1024) / 44100;
  assert.ok(pulled > seconds * 0.8, `${pulled} s of sound pulled in ${seconds} s`);
  assert.ok(state.peak > 0.05, `loudest sample ${state.peak}`);
  assert.ok(state.pictures > seconds * 20, `${state.pictures} pictures in ${seconds} s`);
  await screenshotStats(page, "after-first-sync.png");

  // Fullscreen on a wide screen (1280 x 720, where the browser's own fullscreen style once
  // stretched the canvas to 16:10): the page's 4:3 box fills the screen's height, centred; the
  // button says how to leave. The rest of the show plays in it, and its end leaves it.
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.click("#fullscreen-now");
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 10000 });
  await page.waitForTimeout(500);
  const full = await canvasBox(page);
  assert.equal(full.fullscreen, "stage");
  assert.ok(Math.abs(full.width / full.height - 4 / 3) < 0.01, `fullscreen canvas ${JSON.stringify(full)}`);
  assert.ok(Math.abs(full.height - full.viewHeight) <= 1 && Math.abs(full.width - 960) <= 1,
            `fullscreen canvas does not fill the screen's height: ${JSON.stringify(full)}`);
  assert.equal(full.button, "Leave fullscreen");
  await page.screenshot({ path: path.join(shots, "fullscreen.png") });

  await page.waitForFunction(() => Module.ru99State !== "running", null, { timeout: 900000, polling: 1000 });
  assert.equal(await page.evaluate(() => Module.ru99ExitStatus), 0);
  const ended = await page.evaluate(() => ({ fullscreen: document.fullscreenElement !== null,
                                             label: document.getElementById("start").textContent,
                                             disabled: document.getElementById("start").disabled }));
  assert.deepEqual(ended, { fullscreen: false, label: "Play again", disabled: false });

  const raw = await page.evaluate(() => ({ lines: window.ru99LineTimes, pictures: window.ru99PictureTimes,
                                           faults: Module.ru99Audio.faults }));
  const figures = partFigures(raw.lines, raw.pictures, raw.faults);
  console.log("part: pictures, median pictures/s, 99th-percentile interval ms, frames over 50 ms and sound faults after its first second");
  for (const f of figures)
    console.log(`${f.name}: ${f.pictures}, ${f.fps.toFixed(1)}, ${f.p99.toFixed(1)}, ${f.slow}, ${f.faults.length}`);
  assert.deepEqual(figures.map((f) => f.name), Object.keys(kFloors));
  for (const f of figures) {
    assert.ok(f.fps >= kFloors[f.name], `${f.name}: ${f.fps.toFixed(1)} pictures a second, below ${kFloors[f.name]}`);
    assert.deepEqual(f.faults, [], `${f.name}: the sound broke after its first second`);
  }
  await page.close();
});

test("without sound the page plays silently, says so, and Escape ends the show", async () => {
  const run = await startShow("?sound=none&part=stills");
  await waitForLine(run, /part stills start/, 120000);
  await waitForLine(run, /sync 2$/, 30000);
  const shot = await screenshotStats(run.page, "stills-silent.png");
  assert.ok(shot.colours > 50 && shot.lit > 0.2, `a blank-looking screen: ${JSON.stringify(shot)}`);
  const state = await run.page.evaluate(() => ({ audio: Boolean(Module.ru99Audio),
                                                 status: document.getElementById("status").textContent }));
  assert.deepEqual(state, { audio: false, status: "playing without sound (Escape ends the show)" });
  await run.page.keyboard.press("Escape");
  await run.page.waitForFunction(() => Module.ru99State === "ended", null, { timeout: 10000 });
  assert.equal(await run.page.evaluate(() => Module.ru99ExitStatus), 0);
  await run.page.close();
});

test("?part= starts the show at that part, the earlier ones unseen", async () => {
  const run = await startShow("?part=stills&mode=3");
  const first = await waitForLine(run, /part \S+ start/, 120000);
  assert.match(first.text, /part stills start/);
  const stillsStart = nativeShowTime(/ part stills start$/);
  assert.ok(Math.abs(showTime(first) - stillsStart) < 0.01, `${first.text}, natively at ${stillsStart} s`);
  await waitForLine(run, /sync 2$/, 30000);
  const shot = await screenshotStats(run.page, "stills-16bpp.png");
  assert.ok(shot.colours > 50 && shot.lit > 0.2, `a blank-looking screen: ${JSON.stringify(shot)}`);
  assert.equal(await run.page.evaluate(() => Module.ru99AudioContext.state), "running");
  await run.page.close();
});

// Every 600th frame of the whole show at 60 frames a second, in the browser and natively.
test("at a fixed rate the page draws the native program's pictures", { timeout: 900000 }, async () => {
  assert.ok(fs.existsSync(native), `${native} is missing: build the native program first`);
  const every = 600;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ru99-native-"));
  try {
    const nativeLog = execFileSync(native, ["--data", nativeData, "--headless", "--fps", "60", "--log",
                                            "--hash", "--mode", "1", "--frames", dir, "--every", String(every)],
                                   { encoding: "utf8", maxBuffer: 64 << 20 }).trim().split("\n");
    const run = await startShow(`?fps=60&hash=1&frames=${every}`);
    await run.page.waitForFunction(() => Module.ru99State !== "running", null, { timeout: 600000, polling: 500 });
    assert.equal(await run.page.evaluate(() => Module.ru99ExitStatus), 0);
    const webLog = run.lines.map((l) => l.text).filter((t) => t.startsWith("["));
    const timing = (lines) => lines.filter((t) => / (sync \d+|part \S+ (start|end))$/.test(t));
    // Every part starts and ends, and every mark comes, at the same frame and show time.
    assert.deepEqual(timing(webLog), timing(nativeLog));
    assert.ok(timing(nativeLog).length > 50);

    // Each sampled frame: the same picture, pixel for pixel (the scene arithmetic that the
    // native build does in the x87's extended precision is done in the same precision in
    // software here: numeric/extended80.h).
    const names = fs.readdirSync(dir).filter((n) => n.endsWith(".png")).sort();
    assert.deepEqual(await run.page.evaluate(() => Module.FS.readdir("/frames").filter((n) => n.endsWith(".png")).sort()), names);
    let identical = 0;
    const report = [];
    for (const name of names) {
      const d = await run.page.evaluate(async ({ name, nativePng }) => {
        const pixels = async (bytes) => {
          const bmp = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
          const c = new OffscreenCanvas(bmp.width, bmp.height);
          const g = c.getContext("2d");
          g.drawImage(bmp, 0, 0);
          return g.getImageData(0, 0, bmp.width, bmp.height).data;
        };
        const a = await pixels(Module.FS.readFile("/frames/" + name));
        const b = await pixels(Uint8Array.from(atob(nativePng), (c) => c.charCodeAt(0)));
        if (a.length !== b.length) return { differ: -1 };
        let differ = 0;
        for (let i = 0; i < a.length; i += 4)
          if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++differ;
        return { differ, pixels: a.length / 4 };
      }, { name, nativePng: fs.readFileSync(path.join(dir, name)).toString("base64") });
      report.push(`${name}: ${d.differ}`);
      if (d.differ === 0) ++identical;
    }
    console.log(`frames equal to the native ones: ${identical} of ${names.length} (${report.join(", ")})`);
    assert.equal(identical, names.length, `pixels differing per frame (-1: another size): ${report.join(", ")}`);
    assert.ok(names.length > 20);

    // Every presented picture of every part (the hash of each part's pictures).
    const hashes = (lines) => Object.fromEntries(lines.map((t) => / part (\S+) pictures (\d+) hash (\w+)$/.exec(t))
                                                      .filter(Boolean).map((m) => [m[1], `${m[2]} ${m[3]}`]));
    const w = hashes(webLog), n = hashes(nativeLog);
    assert.deepEqual(Object.keys(w), Object.keys(n));
    const same = Object.keys(n).filter((p) => w[p] === n[p]);
    console.log(`parts with every picture equal: ${same.join(", ") || "none"}`);
    assert.deepEqual(w, n);
    await run.page.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
