// web_host.js -- the page's side of the web backend (an emscripten JS library). The page hands
// the module `demoAudio` (its sound output, made after the visitor's gesture), `onRunEnded` and
// the canvas.
mergeInto(LibraryManager.library, {
  web_show_frame: function (rgba) {
    const canvas = Module['canvas'];
    if (!canvas) return;
    if (!Module.demoContext2d) Module.demoContext2d = canvas.getContext('2d');
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 480 * 4);
    Module.demoContext2d.putImageData(new ImageData(pixels.slice(), 640, 480), 0, 0);
  },

  // The output's sample rate, or 0 when the page has no sound output for us.
  web_audio_start: function (preferredRate) {
    const audio = Module['demoAudio'];
    if (!audio) return 0;
    audio.reset();
    return audio.context.sampleRate | 0;
  },

  web_audio_push: function (frames, count) {
    const audio = Module['demoAudio'];
    if (!audio) return;
    const samples = new Float32Array(count * 2);
    const first = frames >> 1;
    for (let i = 0; i < count * 2; ++i) samples[i] = HEAP16[first + i] / 32768;
    audio.push(samples);
  },

  web_audio_heard: function () {
    const audio = Module['demoAudio'];
    return audio ? audio.heard() : 0;
  },

  web_audio_stop: function () {
    const audio = Module['demoAudio'];
    if (audio) audio.reset();
  },

  web_page_run_ended: function (status) {
    if (Module['onRunEnded']) Module['onRunEnded'](status);
  },

  // A status line for the page's element `status` (kept to the last few hundred): the frame, the
  // scene clock, the heard song position and row, then the audio clock, the frames heard and the rate.
  web_page_status: function (frame, sceneTicks, position, row) {
    const element = document.getElementById('status');
    if (!element) return;
    const audio = Module['demoAudio'];
    const clock = audio ? [audio.context.currentTime.toFixed(4), Math.floor(audio.heard()), audio.context.sampleRate] : [0, 0, 0];
    const lines = (element.textContent ? element.textContent.split('\n') : []).slice(-399);
    lines.push([frame, sceneTicks, position, row].concat(clock).join(' '));
    element.textContent = lines.join('\n');
  },

  web_page_frame_text: function (bytes, count) {
    let text = '';
    for (let i = 0; i < count; i += 0x8000) {
      text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(count, i + 0x8000)));
    }
    let element = document.getElementById('frame');
    if (!element) {
      element = document.createElement('pre');
      element.id = 'frame';
      element.hidden = true;
      document.body.appendChild(element);
    }
    element.textContent = btoa(text);
  },
});
