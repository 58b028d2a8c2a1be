// The music's synthesizer on the audio thread: FluidSynth (libfluidsynth, through
// js-synthesizer's Synthesizer, loaded into this worklet before this file) with the soundfont
// the page hands over. The page sends the sequencer's channel messages stamped with the audio
// frame they fall on; each block is rendered up to each message's frame before the message is
// sent, as the Linux driver renders its blocks, so the rhythm is the sequencer's to the sample.
// The same processor renders a WAV file in an OfflineAudioContext, with all the messages given
// at its start.
'use strict';

class TavroMusicProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const {settings, soundfont, events} = options.processorOptions;
    this.queue = events || [];  // [frame, status, data1, data2, ...], frames in order
    this.next = 0;
    this.synth = null;
    this.played = 0;
    this.reportedPlayed = 0;
    this.reportedAt = 0;
    this.port.onmessage = message => this.add(message.data);
    this.load(settings, soundfont).then(() => this.port.postMessage({ready: true}),
      error => this.port.postMessage({failed: String(error && error.message || error)}));
  }

  async load(settings, soundfont) {
    await JSSynth.Synthesizer.waitForWasmInitialized();
    const synth = new JSSynth.Synthesizer();
    synth.init(sampleRate, settings);
    // FluidSynth's own default, as the Linux driver plays: fourth-order interpolation.
    synth.setInterpolation(4);
    await synth.loadSFont(soundfont);
    this.synth = synth;
  }

  // Messages for the queue. Those for a frame already rendered (state the page kept while
  // the sound was not running: programs, controllers) are sent at the next block's start.
  add(list) {
    if (this.next > 0) {
      this.queue = this.queue.slice(this.next);
      this.next = 0;
    }
    for (let i = 0; i < list.length; i += 4) {
      let at = this.queue.length;
      while (at >= 4 && this.queue[at - 4] > list[i]) at -= 4;
      this.queue.splice(at, 0, list[i], list[i + 1], list[i + 2], list[i + 3]);
    }
  }

  send(status, data1, data2) {
    const synth = this.synth, channel = status & 0x0F;
    switch (status & 0xF0) {
      case 0x80: synth.midiNoteOff(channel, data1); break;
      case 0x90:
        synth.midiNoteOn(channel, data1, data2);
        if (data2 > 0) this.played++;
        break;
      case 0xA0: synth.midiKeyPressure(channel, data1, data2); break;
      case 0xB0: synth.midiControl(channel, data1, data2); break;
      case 0xC0: synth.midiProgramChange(channel, data1); break;
      case 0xD0: synth.midiChannelPressure(channel, data1); break;
      case 0xE0: synth.midiPitchBend(channel, data1 | data2 << 7); break;
      case 0xF0: if (status == 0xFF) synth.midiSystemReset(); break;
    }
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const frames = left.length;
    if (!this.synth) return true;
    const queue = this.queue;
    let done = 0;
    while (this.next < queue.length && queue[this.next] < currentFrame + frames) {
      const at = Math.max(0, queue[this.next] - currentFrame);
      if (at > done) this.synth.render([left.subarray(done, at), right.subarray(done, at)]);
      done = Math.max(done, at);
      this.send(queue[this.next + 1], queue[this.next + 2], queue[this.next + 3]);
      this.next += 4;
    }
    if (frames > done) this.synth.render([left.subarray(done), right.subarray(done)]);
    for (const channel of [left, right]) {
      for (let i = 0; i < frames; i++) channel[i] = Math.max(-1, Math.min(1, channel[i]));
    }
    if (this.next > 4096) {
      this.queue = queue.slice(this.next);
      this.next = 0;
    }
    // What has sounded, for the page's figures, a few times a second.
    if (this.played != this.reportedPlayed && currentFrame - this.reportedAt >= sampleRate / 4) {
      this.reportedPlayed = this.played;
      this.reportedAt = currentFrame;
      this.port.postMessage({played: this.played});
    }
    return true;
  }
}

registerProcessor('tavro-music', TavroMusicProcessor);
