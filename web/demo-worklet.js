// demo-worklet.js -- plays the sound the page's engine renders ahead of time, and reports how
// far it has played at which moment of the AudioContext's clock.
class DemoOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.reset(0);
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.reset !== undefined) this.reset(message.reset);
      else this.queue.push(message.samples);
    };
  }

  reset(generation) {
    this.queue = [];
    this.offset = 0;       // frames of queue[0] already played
    this.played = 0;       // frames played since the reset
    this.generation = generation;
    this.quanta = 0;
  }

  queuedFrames() {
    let frames = -this.offset;
    for (const samples of this.queue) frames += samples.length / 2;
    return frames;
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    const queued = this.queuedFrames();
    // Where the stream stands as this quantum starts playing (sent now and then, and at once
    // when the queue runs dry, since the clock then runs on without the stream).
    if (this.quanta++ % 8 === 0 || queued < n) {
      this.port.postMessage({time: currentTime, played: this.played, queued, generation: this.generation});
    }
    let i = 0;
    while (i < n && this.queue.length > 0) {
      const samples = this.queue[0];
      const frames = samples.length / 2;
      const take = Math.min(n - i, frames - this.offset);
      for (let k = 0; k < take; ++k) {
        left[i + k] = samples[2 * (this.offset + k)];
        right[i + k] = samples[2 * (this.offset + k) + 1];
      }
      i += take;
      this.offset += take;
      this.played += take;
      if (this.offset === frames) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    for (; i < n; ++i) {
      left[i] = 0;
      right[i] = 0;
    }
    return true;
  }
}
registerProcessor('demo-output', DemoOutput);
