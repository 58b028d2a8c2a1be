// The page's music: the driver in the module (web_midi.cpp) hands over the sequencer's channel
// messages at their machine times, and FluidSynth, compiled to WebAssembly (js-synthesizer),
// plays them in an AudioWorklet with the General MIDI soundfont served beside the page, set up
// as the Linux driver sets its FluidSynth up. Browsers let sound start only with a key or a
// touch, and the program never waits for it: until then, and until the soundfont is in, the
// messages that set a channel up are kept and the notes are left out, so the tune plays right
// from its next notes on. With TAVRO_AUDIO=wav:NAME the messages are rendered, once the program
// ends, into NAME in an OfflineAudioContext by the same synthesizer.
'use strict';

window.tavroMusic = function(mode, sayProblem) {
  const sampleRate = 44100;
  // Messages are played this long after their machine time, which covers the program's turns
  // (at most 12 ms) and the messages' way to the audio thread.
  const lookahead = 0.08;
  // A machine-to-audio clock that has drifted this far is tied again (the clock jumped, the
  // machine ran on its virtual clock); smaller differences are followed slowly.
  const retie = 0.08;
  const worklets = ['synth/libfluidsynth-2.4.6.js', 'synth/js-synthesizer.worklet.min.js', 'music_worklet.js'];
  // As the Linux driver's FluidSynth: its reverb and chorus; the sample rate, polyphony and
  // interpolation are FluidSynth's defaults there too.
  const settings = {
    initialGain: 1, reverbActive: true, reverbRoomSize: 0.5, reverbDamp: 0.3, reverbWidth: 0.8, reverbLevel: 0.5,
    chorusActive: true, chorusLevel: 1.2, chorusDepth: 4.0, polyphony: 256,
  };

  // For a script: where the sound is, the notes handed to the synthesizer and those it played.
  // `audio` is the AudioContext's own state.
  const stats = {
    state: mode == 'none' ? 'off' : 'waiting', scheduled: 0, played: 0,
    get audio() { return context ? context.state : 'none'; },
  };
  let soundfont = null;  // a promise of its bytes
  let failed = false;
  let context = null, node = null, modules = null;
  let machineMs = 0;     // the machine's latest time
  let offset = null;     // audio clock less machine time, in seconds
  const kept = new Map();  // what set the channels up before the sound ran: key -> message
  let outgoing = [];
  let wav = null;        // {path, startMs, events}
  let finished = Promise.resolve();

  function fail(line) {
    if (failed) return;
    failed = true;
    stats.state = 'failed';
    console.warn('tavro: ' + line);
    sayProblem(line);
    if (context) context.close().catch(() => {});
  }

  function fetchSoundfont(url) {
    return fetch(url).then(response => {
      if (!response.ok) throw new Error('the site has no ' + url + ' (' + response.status + ')');
      return response.arrayBuffer();
    }).then(bytes => {
      const head = new Uint8Array(bytes, 0, Math.min(12, bytes.byteLength));
      const text = String.fromCharCode.apply(null, head);
      if (text.slice(0, 4) != 'RIFF' || text.slice(8, 12) != 'sfbk') throw new Error(url + ' is not a soundfont');
      return bytes;
    }).catch(error => {
      fail('No music: ' + (error && error.message || error) + '.');
      return null;
    });
  }

  function addWorklets(audio) {
    if (!audio.audioWorklet) return Promise.reject(new Error('this browser runs no AudioWorklet here (it needs https)'));
    return worklets.reduce((done, url) => done.then(() => audio.audioWorklet.addModule(url)), Promise.resolve());
  }

  function synthesizer(audio, bytes, events) {
    const made = new AudioWorkletNode(audio, 'tavro-music', {
      numberOfInputs: 0, outputChannelCount: [2], processorOptions: {settings, soundfont: bytes, events},
    });
    made.connect(audio.destination);
    return made;
  }

  function whenReady(made) {
    return new Promise((resolve, reject) => {
      made.port.onmessage = message => {
        const data = message.data;
        if (data.ready) resolve();
        else if (data.failed) reject(new Error('the synthesizer did not take the soundfont (' + data.failed + ')'));
        else if (data.played) stats.played = data.played;
      };
    });
  }

  // ---- playing ------------------------------------------------------------------------------
  function startSound() {
    if (failed || context || !soundfont || mode != 'live' || !stats.unlocked) return;
    try {
      context = new AudioContext({sampleRate, latencyHint: 'interactive'});
    } catch (error) {
      fail('No music: this browser gives the page no audio output.');
      return;
    }
    context.resume().catch(() => {});
    stats.state = 'loading';
    Promise.all([addWorklets(context), soundfont]).then(([, bytes]) => {
      if (!bytes || failed) return;
      node = synthesizer(context, bytes, []);
      return whenReady(node).then(() => {
        if (stats.state == 'stopped') return;
        stats.state = 'running';
        offset = null;
        send(keptMessages());
      });
    }).catch(error => fail('No music: ' + error.message + '.'));
  }

  // Tied to the audio clock so that each message sounds `lookahead` after its machine time.
  function tie() {
    const wanted = context.currentTime + lookahead - machineMs / 1000;
    if (offset === null || Math.abs(wanted - offset) > retie) offset = wanted;
    else offset += (wanted - offset) * 0.02;
  }

  function send(list) {
    if (!list.length) return;
    if (!outgoing.length) queueMicrotask(() => { node.port.postMessage(outgoing); outgoing = []; });
    outgoing.push.apply(outgoing, list);
  }

  // ---- what the channels were set to, while the sound did not run -----------------------------
  function keep(status, data1, data2) {
    const kind = status & 0xF0, channel = status & 0x0F;
    if (status == 0xFF) {
      kept.clear();
    } else if (kind == 0xB0 && data1 == 121) {  // reset all controllers
      for (const key of kept.keys()) if (key.startsWith('c' + channel + ':')) kept.delete(key);
    } else if (kind == 0xB0 && data1 < 120) {
      kept.set('c' + channel + ':' + data1, [status, data1, data2]);
    } else if (kind == 0xC0 || kind == 0xD0 || kind == 0xE0) {
      kept.set(kind.toString(16) + channel, [status, data1, data2]);
    }
  }

  // Controllers (bank selects among them) before programs, as a tune sets them.
  function keptMessages() {
    const list = [];
    for (const first of [true, false]) {
      for (const [key, message] of kept) if (key[0] == 'c' == first) list.push(0, message[0], message[1], message[2]);
    }
    kept.clear();
    return list;
  }

  // ---- a WAV file ------------------------------------------------------------------------------
  function renderWav() {
    const {path, events} = wav;
    const reset = events.find(e => e[1] == 0xFF);
    const startMs = wav.startMs >= 0 ? wav.startMs : reset ? reset[0] : machineMs;
    const frameOf = ms => Math.max(0, Math.round((ms - startMs) * sampleRate / 1000));
    const frames = Math.max(0, Math.floor((machineMs - startMs) * sampleRate / 1000 + 1e-6));
    const list = [];
    for (const [atMs, status, data1, data2] of events) list.push(frameOf(atMs), status, data1, data2);
    return soundfont.then(bytes => {
      if (!bytes || !frames) return writeWav(path, null, frames);
      const offline = new OfflineAudioContext(2, frames, sampleRate);
      return addWorklets(offline).then(() => {
        const made = synthesizer(offline, bytes, list);
        return whenReady(made);
      }).then(() => offline.startRendering()).then(buffer => writeWav(path, buffer, frames));
    }).catch(error => fail('No music in ' + path + ': ' + error.message + '.'));
  }

  // 44100 Hz 16-bit stereo, as the Linux driver writes it.
  function writeWav(path, buffer, frames) {
    const bytes = new Uint8Array(44 + frames * 4);
    const view = new DataView(bytes.buffer);
    const text = (at, s) => { for (let i = 0; i < 4; i++) bytes[at + i] = s.charCodeAt(i); };
    text(0, 'RIFF');
    view.setUint32(4, 36 + frames * 4, true);
    text(8, 'WAVE');
    text(12, 'fmt ');
    view.setUint32(16, 16, true);
    view.setUint16(20, 1, true);
    view.setUint16(22, 2, true);
    view.setUint32(24, sampleRate, true);
    view.setUint32(28, sampleRate * 4, true);
    view.setUint16(32, 4, true);
    view.setUint16(34, 16, true);
    text(36, 'data');
    view.setUint32(40, frames * 4, true);
    if (buffer) {
      const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
      for (let i = 0; i < frames; i++) {
        view.setInt16(44 + i * 4, Math.round(Math.max(-1, Math.min(1, left[i])) * 32767), true);
        view.setInt16(46 + i * 4, Math.round(Math.max(-1, Math.min(1, right[i])) * 32767), true);
      }
    }
    FS.writeFile(path, bytes);
  }

  // The sound stops with the machine while the page is hidden and goes on with it.
  document.addEventListener('visibilitychange', () => {
    if (!context || failed) return;
    (document.hidden ? context.suspend() : context.resume()).catch(() => {});
  });

  return {
    stats,
    // A key or a touch: the browser lets the sound start now.
    unlock() {
      stats.unlocked = true;
      // A context made at a script's key waits for a person's.
      if (context && context.state == 'suspended' && !document.hidden && !failed) context.resume().catch(() => {});
      else startSound();
    },
    prepare(url, gain) {
      if (mode == 'none' || soundfont) return;
      settings.initialGain = gain;
      soundfont = fetchSoundfont(url);
      startSound();
    },
    renderTo(path, startMs) {
      wav = {path: path[0] == '/' ? path : FS.cwd() + '/' + path, startMs, events: []};
      mode = 'wav';
      stats.state = 'recording';
    },
    time(nowMs) {
      machineMs = nowMs;
      if (stats.state == 'running') tie();
    },
    event(atMs, status, data1, data2) {
      if (failed) return;
      if (wav) {
        wav.events.push([atMs, status, data1, data2]);
        return;
      }
      if (stats.state != 'running') {
        keep(status, data1, data2);
        return;
      }
      if (offset === null) tie();
      if ((status & 0xF0) == 0x90 && data2 > 0) stats.scheduled++;
      send([Math.round((atMs / 1000 + offset) * context.sampleRate), status, data1, data2]);
    },
    stop() {
      if (wav) {
        if (soundfont) finished = renderWav();
        return;
      }
      if (stats.state == 'running') {
        const list = [];
        for (let channel = 0; channel < 16; channel++) list.push(0, 0xB0 | channel, 123, 0);
        send(list);
        // The notes die away, then the audio thread rests.
        setTimeout(() => context.close().catch(() => {}), 3000);
      }
      stats.state = 'stopped';
    },
    playable() { return !failed && mode != 'none'; },
    // A promise that the WAV file is written, when there is one.
    finished() { return finished; },
  };
};
