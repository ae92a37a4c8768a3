// page.js -- the published page: unpacks the demo folder, scales the picture, starts the sound
// on the visitor's gesture, and runs the engine (again, for a replay).
//   index.html             start screen, then the demo with its music
//   index.html?autoplay    no start screen (where the browser lets sound start by itself)
//   index.html?frames=N    test mode: frame N-1 of a silent run on the virtual clock, base64,
//                          in the element with id `frame`
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const cover = document.getElementById('cover');
  const message = document.getElementById('message');
  const replay = document.getElementById('replay');
  const status = document.getElementById('status');

  const pack = fetch('demo-data.bin').then((response) => {
    if (!response.ok) throw new Error('demo-data.bin: HTTP ' + response.status);
    return response.arrayBuffer();
  });

  // demo-data.bin: "DEMOPACK", a 32-bit file count, then per file a 32-bit name length, the
  // name (UTF-8, '/' between folders), a 32-bit size and the bytes; little-endian throughout.
  function unpack(FS, buffer) {
    const view = new DataView(buffer);
    const bytes = new Uint8Array(buffer);
    const magic = new TextDecoder().decode(bytes.subarray(0, 8));
    if (magic !== 'DEMOPACK') throw new Error('demo-data.bin is not a demo pack');
    const count = view.getUint32(8, true);
    let at = 12;
    FS.mkdir('/demo');
    for (let i = 0; i < count; ++i) {
      const nameLength = view.getUint32(at, true);
      const name = new TextDecoder().decode(bytes.subarray(at + 4, at + 4 + nameLength));
      at += 4 + nameLength;
      const size = view.getUint32(at, true);
      at += 4;
      const parts = name.split('/');
      let dir = '/demo';
      for (const part of parts.slice(0, -1)) {
        dir += '/' + part;
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile('/demo/' + name, bytes.subarray(at, at + size));
      at += size;
    }
  }

  // The largest whole scale that fits the window: crisp pixels, no blur.
  function fit() {
    const scale = Math.max(1, Math.floor(Math.min(innerWidth / 640, innerHeight / 480)));
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
  }
  addEventListener('resize', fit);
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  canvas.addEventListener('dblclick', toggleFullscreen);
  addEventListener('keydown', (event) => {
    if (event.code === 'KeyF' && !event.ctrlKey && !event.metaKey && !event.altKey && running) toggleFullscreen();
  });

  // The sound output: a queue of rendered samples and, from the output's reports, the number
  // of frames the listener has heard by now.
  function makeOutput(context, post) {
    const output = {
      context,
      generation: 0,
      report: null,         // {time, played, queued} as the output last told
      lastHeard: 0,
      push: (samples) => post({samples}, [samples.buffer]),
      reset: () => {
        output.generation += 1;
        output.report = null;
        output.lastHeard = 0;
        post({reset: output.generation});
      },
      receive: (report) => {
        if (report.generation === output.generation) output.report = report;
      },
      // The moment of the context's clock reaching the ear now: the output timestamp where the
      // browser gives one, else the current time less the output's latency.
      earTime: () => {
        if (context.getOutputTimestamp) {
          const stamp = context.getOutputTimestamp();
          if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
            return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
          }
        }
        return context.currentTime - (context.outputLatency || context.baseLatency || 0);
      },
      heard: () => {
        const r = output.report;
        if (!r) return 0;
        const since = (output.earTime() - r.time) * context.sampleRate;
        const heard = Math.max(0, r.played + Math.min(since, r.queued));
        output.lastHeard = Math.max(output.lastHeard, heard);  // the ear never goes back
        return output.lastHeard;
      },
    };
    return output;
  }

  async function startSound() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return null;
    const context = new AudioContextClass({latencyHint: 'interactive'});
    try {
      await context.resume();
    } catch (e) {
      // Stays suspended: checked below.
    }
    if (context.audioWorklet && window.AudioWorkletNode) {
      await context.audioWorklet.addModule('demo-worklet.js');
      const node = new AudioWorkletNode(context, 'demo-output', {numberOfInputs: 0, outputChannelCount: [2]});
      const output = makeOutput(context, (m, transfer) => node.port.postMessage(m, transfer || []));
      node.port.onmessage = (event) => output.receive(event.data);
      node.connect(context.destination);
      return output;
    }
    // Without worklets: a script processor plays the same queue on the page's thread.
    const node = context.createScriptProcessor(1024, 0, 2);
    const state = {queue: [], offset: 0, played: 0, generation: 0};
    const output = makeOutput(context, (m) => {
      if (m.reset !== undefined) Object.assign(state, {queue: [], offset: 0, played: 0, generation: m.reset});
      else state.queue.push(m.samples);
    });
    node.onaudioprocess = (event) => {
      const left = event.outputBuffer.getChannelData(0);
      const right = event.outputBuffer.getChannelData(1);
      let queued = -state.offset;
      for (const s of state.queue) queued += s.length / 2;
      output.receive({time: event.playbackTime, played: state.played, queued, generation: state.generation});
      let i = 0;
      while (i < left.length && state.queue.length > 0) {
        const s = state.queue[0];
        const take = Math.min(left.length - i, s.length / 2 - state.offset);
        for (let k = 0; k < take; ++k) {
          left[i + k] = s[2 * (state.offset + k)];
          right[i + k] = s[2 * (state.offset + k) + 1];
        }
        i += take;
        state.offset += take;
        state.played += take;
        if (state.offset === s.length / 2) {
          state.queue.shift();
          state.offset = 0;
        }
      }
      left.fill(0, i);
      right.fill(0, i);
    };
    node.connect(context.destination);
    return output;
  }

  let running = false;
  let sound = null;

  function show(text, withReplay) {
    message.textContent = text;
    replay.hidden = !withReplay;
    cover.hidden = false;
  }

  async function run(args) {
    const buffer = await pack;
    running = true;
    cover.hidden = true;
    let lastError = '';
    await createDemo({
      arguments: args,
      canvas,
      demoAudio: sound,
      preRun: [(module) => unpack(module.FS, buffer)],
      print: (text) => {
        console.log(text);
        if (text.trim()) lastError = text;
      },
      printErr: (text) => {
        console.error(text);
        if (text.trim()) lastError = text;
      },
      // The engine ends itself on a fatal error (a damaged module, a picture that does not load):
      // say so with the last line it printed.
      onExit: (code) => {
        running = false;
        if (code !== 0) show('The demo stopped: ' + (lastError || 'status ' + code), true);
      },
      onAbort: (what) => {
        running = false;
        show('The demo stopped: ' + (lastError || what), true);
      },
      onRunEnded: (code) => {
        running = false;
        if (status) status.textContent = 'ended ' + code;
        if (code === 0) show('The end.', true);
        else show('The demo stopped: ' + (lastError || 'status ' + code), true);
      },
    });
  }

  async function start() {
    if (running) return;
    removeEventListener('keydown', start);
    cover.removeEventListener('click', start);
    try {
      if (!sound) sound = await startSound();
    } catch (e) {
      console.error('no sound: ' + e);
      sound = null;
    }
    run([]).catch((e) => show('The demo cannot start: ' + e.message, false));
  }

  replay.addEventListener('click', (event) => {
    event.stopPropagation();
    start();
  });

  if (params.has('frames')) {
    run(['--frames', params.get('frames')]).catch((e) => show('The demo cannot start: ' + e.message, false));
  } else if (params.has('autoplay')) {
    start();
  } else {
    show('Click or press a key to start', false);
    addEventListener('keydown', start);
    cover.addEventListener('click', start);
  }
})();
