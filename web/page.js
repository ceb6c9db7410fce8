// The page around the program: the start button (browsers play sound only after a gesture),
// the screen and sound choices that replace the terminal menus, fullscreen, and the options a
// URL may give. Only the options below are taken from the URL, each as one argument; the data
// is the page's own packed folder.
//   ?part=NAME   start at a part (--start)        ?end=NAME   end after a part (--end)
//   ?mode=N      the screen's pixel format 1..13  ?sound=none play silently
//   ?fps=N       fixed rate (no sound; pictures as the native --fps N run draws them)
//   ?hash=1      a hash of each part's pictures in the log (--hash)
//   ?frames=K    keep every K-th presented frame as PNG in the page's memory (/frames)
"use strict";

const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);
const logLines = [];

function log(text) {
  // The first part shown has begun (after --start's unseen parts, the screen was black).
  if (Module.ru99State === "running" && / part \S+ start$/.test(text)) {
    status(($("sound").value === "none" ? "playing without sound" : "playing") + " (Escape ends the show)");
    silentCheck();
  }
  logLines.push(text);
  console.log(text);
  const div = $("log");
  div.textContent += text + "\n";
  div.scrollTop = div.scrollHeight;
}

function status(text) { $("status").textContent = text; }

// A browser with no sound device (Firefox keeps such a context suspended) plays the show on
// its own clock, silently: the status says so.
function silentCheck() {
  const ctx = Module.ru99AudioContext;
  if (!ctx || $("sound").value === "none") return;
  setTimeout(() => {
    if (Module.ru99State === "running" && ctx.state !== "running")
      status("playing silently: the browser gives no sound (Escape ends the show)");
  }, 2000);
}

function programArguments() {
  const args = ["--data", "/data", "--log", "--mode", $("depth").value, "--audio", $("sound").value];
  if ($("fullscreen").checked) args.push("--fullscreen");
  if (params.get("part")) args.push("--start", params.get("part"));
  if (params.get("end")) args.push("--end", params.get("end"));
  if (params.get("fps")) args.push("--fps", params.get("fps"));
  if (params.get("hash") === "1") args.push("--hash");
  if (params.get("frames")) args.push("--frames", "/frames", "--every", params.get("frames"));
  return args;
}

var Module = {
  print: log,
  printErr: log,
  canvas: $("screen"),
  ru99Log: logLines,
  ru99State: "loading",
  setStatus: (text) => { if (text) status(text); },
  onRuntimeInitialized() {
    Module.ru99State = "ready";
    status("");
    $("start").disabled = false;
    $("start").textContent = "Start";
  },
  // How the program ended: its exit status (0 after the show or on Escape, 1 on a failure).
  onShowEnded(code) {
    if (Module.ru99State === "ended") return;
    Module.ru99State = "ended";
    Module.ru99ExitStatus = code;
    status(code === 0 ? "the show has ended" : "the show stopped (status " + code + ")");
    // The program has exited and cannot run twice in one page: playing again loads the page
    // afresh, with the same URL and the choices made.
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    $("start").textContent = "Play again";
    $("start").disabled = false;
  },
  onExit(code) { Module.onShowEnded(code); },
  onAbort(what) {
    Module.ru99State = "failed";
    status("the program failed: " + what);
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    $("start").textContent = "Play again";
    $("start").disabled = false;
  },
};

if (params.get("mode")) $("depth").value = params.get("mode");
if (params.get("sound") === "none") $("sound").value = "none";
const fixedRate = Boolean(params.get("fps"));
if (fixedRate) {
  // A fixed rate is computed, not played: no sound, and frames are not held to the display.
  Module.ru99Paced = false;
  $("sound").value = "none";
  $("sound").disabled = true;
}

$("start").addEventListener("click", () => {
  if (Module.ru99State === "ended" || Module.ru99State === "failed") {
    const again = new URLSearchParams(location.search);
    again.set("mode", $("depth").value);
    if ($("sound").value === "none") again.set("sound", "none");
    else again.delete("sound");
    location.search = again.toString();
    return;
  }
  if (Module.ru99State !== "ready") return;
  const args = programArguments();
  if ($("sound").value !== "none") {
    // Made and resumed inside the click: the browser lets it play.
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (AudioContextClass) {
      try {
        Module.ru99AudioContext = new AudioContextClass({sampleRate: 44100});
        Module.ru99AudioContext.resume();
        // The sound's worklet (web/audio-worklet.js), loading while the program starts.
        if (Module.ru99AudioContext.audioWorklet)
          Module.ru99WorkletLoaded = Module.ru99AudioContext.audioWorklet.addModule("audio-worklet.js");
      } catch (e) {
        log("ru99: the browser would not open sound: " + e.message);
      }
    }
  }
  if ($("fullscreen").checked && $("stage").requestFullscreen)
    $("stage").requestFullscreen().catch(() => {});
  for (const id of ["start", "depth", "sound", "fullscreen"]) $(id).disabled = true;
  Module.ru99State = "running";
  status(params.get("part") ? "drawing the parts before " + params.get("part") + " unseen…" : "starting…");
  $("screen").focus();
  Module.callMain(args);
});

// Fullscreen is the stage's (the canvas's wrapper), so the page's 4:3 rule holds in it.
$("fullscreen-now").addEventListener("click", () => {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else $("stage").requestFullscreen().catch(() => {});
});

// The button says what it will do, however fullscreen was entered or left (the button,
// Alt+Return, the browser's own Escape or F11).
document.addEventListener("fullscreenchange", () => {
  $("fullscreen-now").textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
});
