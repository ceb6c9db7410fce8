// What the page's test and measurement share: a static server for the built page's own files
// (precompressed copies served where the browser accepts them), and Chromium's arguments that
// keep it off the network.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// Chromium without any way out: every host name but the local one fails to resolve, and none
// of its own background services (updates, sync, safe browsing, metrics) start.
export const chromiumArgs = [
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1",
  "--no-proxy-server", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--disable-default-apps", "--disable-domain-reliability",
  "--disable-client-side-phishing-detection", "--metrics-recording-only", "--no-first-run",
  "--no-default-browser-check", "--safebrowsing-disable-auto-update", "--mute-audio",
  "--autoplay-policy=user-gesture-required",
];

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream" };

// Serves the files of `dir` (no paths outside it) on `port` (0: a free one) of 127.0.0.1; a
// file's gzip copy beside it (name.gz) goes to a browser that accepts gzip.
export async function serve(dir = path.join(root, "build-web/page"), port = 0) {
  const server = http.createServer((req, res) => {
    const name = path.basename(new URL(req.url, "http://x").pathname) || "index.html";
    const file = path.join(dir, name === "/" ? "index.html" : name);
    if (!fs.existsSync(file) || !types[path.extname(file)]) { res.writeHead(404); res.end(); return; }
    const headers = { "Content-Type": types[path.extname(file)], "Vary": "Accept-Encoding" };
    let body = file;
    if (/\bgzip\b/.test(req.headers["accept-encoding"] || "") && fs.existsSync(file + ".gz")) {
      body = file + ".gz";
      headers["Content-Encoding"] = "gzip";
    }
    res.writeHead(200, headers);
    fs.createReadStream(body).pipe(res);
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// Run as a program: node serve.mjs DIR PORT serves the page until stopped.
if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const { origin } = await serve(path.resolve(process.argv[2]), Number(process.argv[3] || 8099));
  console.log(`serving ${process.argv[2]} on ${origin}/`);
}
