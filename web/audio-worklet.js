// The show's sound on the browser's audio thread: an AudioWorklet processor playing the blocks
// that the page's main thread renders ahead (web/platform/audio.cpp), so that a slow picture
// never holds the sound up. Each block carries the number of its first frame; the processor
// plays them in order and watches the stream it plays:
//   starved   render quanta (128 frames) that found the queue short once the sound had begun
//             (silence was played in their place)
//   replayed  blocks that began before the end of the one played before them
//   dropped   blocks that began after it (frames missing between them)
// It reports the frames played, the context frame they were counted at, and those counts to
// the main thread every few quanta, and at once after each fault.
"use strict";

class Ru99Player extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];        // blocks waiting: {start, frames, left, right}
    this.offset = 0;        // frames of queue[0] already played
    this.played = 0;        // frames of the show's sound played
    this.next = -1;         // the frame the next block should begin with (-1: none yet)
    this.started = false;   // the first block has played: from now on a short queue is a fault
    this.stopped = false;
    this.counts = { starved: 0, replayed: 0, dropped: 0 };
    this.quanta = 0;
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.type === "block") {
        if (this.next >= 0 && m.start < this.next) { ++this.counts.replayed; this.report("replayed"); }
        else if (this.next >= 0 && m.start > this.next) { ++this.counts.dropped; this.report("dropped"); }
        this.next = m.start + m.frames;
        this.queue.push(m);
      } else if (m.type === "stop") {
        this.stopped = true;
        this.queue = [];
      }
    };
  }

  report(fault) {
    this.port.postMessage({ played: this.played, frame: currentFrame, fault, ...this.counts });
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0], right = out[1] || out[0];
    const n = left.length;
    let i = 0;
    while (i < n && this.queue.length) {
      const block = this.queue[0];
      const take = Math.min(n - i, block.frames - this.offset);
      left.set(block.left.subarray(this.offset, this.offset + take), i);
      right.set(block.right.subarray(this.offset, this.offset + take), i);
      i += take;
      this.offset += take;
      if (this.offset === block.frames) { this.queue.shift(); this.offset = 0; }
    }
    if (i < n) {
      left.fill(0, i);
      right.fill(0, i);
    }
    this.played += i;
    if (i > 0) this.started = true;
    if (this.started && !this.stopped && i < n) { ++this.counts.starved; this.report("starved"); }
    else if (++this.quanta % 8 === 0) this.report(null);
    return !this.stopped;
  }
}

registerProcessor("ru99-player", Ru99Player);
