// What the web backend asks of the page: the canvas, the machine's clock, the keys and pads
// the page collected, PNG encoding and the synthesizer. The page (web/tavro.js) puts its side
// on Module.tavroPage before the program starts; everything here works without it too, so the
// module also runs where nothing is shown (a test's page).
mergeInto(LibraryManager.library, {
  // The host's steady clock, stopped while the page is hidden: machine time on the real clock
  // follows it, so a hidden tab's machine stands still and goes on where it was.
  $tavroClock: {
    hiddenMs: 0,
    hiddenSince: -1,
    now: function() {
      var t = performance.now();
      if (tavroClock.hiddenSince >= 0) t = tavroClock.hiddenSince;
      return t - tavroClock.hiddenMs;
    },
    watch: function() {
      if (typeof document == 'undefined' || tavroClock.watching) return;
      tavroClock.watching = true;
      var update = function() {
        if (document.hidden && tavroClock.hiddenSince < 0) {
          tavroClock.hiddenSince = performance.now();
        } else if (!document.hidden && tavroClock.hiddenSince >= 0) {
          tavroClock.hiddenMs += performance.now() - tavroClock.hiddenSince;
          tavroClock.hiddenSince = -1;
        }
      };
      document.addEventListener('visibilitychange', update);
      update();
    },
  },

  clock_gettime__deps: ['$tavroClock', '$setErrNo'],
  clock_gettime__sig: 'iii',
  clock_gettime: function(clk_id, tp) {
    tavroClock.watch();
    var now;
    if (clk_id === 0) {
      now = Date.now();  // CLOCK_REALTIME
    } else if (clk_id === 1 || clk_id === 4) {
      now = tavroClock.now();  // CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW
    } else {
      setErrNo(28);  // EINVAL: no processor-time clocks here
      return -1;
    }
    HEAP32[tp >> 2] = (now / 1000) | 0;
    HEAP32[(tp + 4) >> 2] = ((now % 1000) * 1000 * 1000) | 0;
    return 0;
  },

  // fstat of a descriptor by its file, not by its name: the C library's looks the name up
  // again, which fails for a file that has none any more (the PC's anonymous hand-over file)
  // and for a pipe (the machine time a child program hands back).
  __syscall_fstat64__deps: ['$SYSCALLS', '$FS'],
  __syscall_fstat64: function(fd, buf) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var node = stream.node;
      var now = new Date();
      var stat = node.node_ops && node.node_ops.getattr ? node.node_ops.getattr(node) : {
        dev: 0, ino: node.id || 0, mode: 4480 /* a FIFO, rw------- */, nlink: 1, uid: 0, gid: 0,
        rdev: 0, size: 0, atime: now, mtime: now, ctime: now, blksize: 4096, blocks: 0,
      };
      // A file that no folder names any more has no links, as the kernel says of it: the PC
      // takes only such a file (or a memfd) for its hand-over record.
      if (node.parent && node.parent.contents && node.parent.contents[node.name] !== node) stat.nlink = 0;
      return SYSCALLS.doStat(function() { return stat; }, stream.path, buf);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },

  tavro_hidden__deps: ['$tavroClock'],
  tavro_hidden: function() {
    tavroClock.watch();
    return tavroClock.hiddenSince >= 0 ? 1 : 0;
  },

  // Gives the browser its turn: what it has queued (keys, pictures, timers) runs, then the
  // program goes on. A message port wakes sooner than a timer, which browsers hold back.
  tavro_yield: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (typeof MessageChannel == 'undefined') {
        setTimeout(wakeUp, 0);
        return;
      }
      var channel = new MessageChannel();
      channel.port1.onmessage = function() { wakeUp(); };
      channel.port2.postMessage(0);
    });
  },

  // Sleeps up to `ms` milliseconds; a key or a pad wakes it sooner.
  tavro_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var finish = function() {
        if (done) return;
        done = true;
        Module.tavroWake = null;
        wakeUp();
      };
      Module.tavroWake = finish;
      setTimeout(finish, ms);
    });
  },

  // The size of the picture's place in device pixels.
  tavro_canvas_size: function(w, h) {
    var page = Module.tavroPage;
    var size = page && page.canvasSize ? page.canvasSize() : [640, 480];
    HEAP32[w >> 2] = size[0];
    HEAP32[h >> 2] = size[1];
  },

  // A picture of 32-bit RGBA pixels at `pixels`, of which rows top..bottom-1 changed.
  tavro_show: function(pixels, w, h, top, bottom) {
    var page = Module.tavroPage;
    if (page && page.show) page.show(HEAPU8.subarray(pixels, pixels + w * h * 4), w, h, top, bottom);
  },

  // The next key the page collected into `out` (kind, flags, then the code's and the key's
  // text): kind 0 when there is none, 1 a key press, 2 a named key of the on-screen pad,
  // 3 fullscreen, 4 a screenshot, 5 a recording.
  tavro_take_event: function(out) {
    var page = Module.tavroPage;
    var e = page && page.events && page.events.shift();
    if (!e) return 0;
    HEAP32[out >> 2] = e.kind;
    HEAP32[(out + 4) >> 2] = (e.shift ? 1 : 0) | (e.ctrl ? 2 : 0) | (e.alt ? 4 : 0) |
                              (e.repeat ? 8 : 0) | (e.numLock ? 16 : 0);
    stringToUTF8(e.code || '', out + 8, 32);
    stringToUTF8(e.key || '', out + 40, 24);
    return e.kind;
  },

  // The pads the browser knows, up to `most`: for each 24 buttons (1 pressed; the triggers how
  // far they are pulled) and the left stick's two axes, scaled to -32768..32767, after the
  // pad's index; the count.
  tavro_read_pads: function(out, most) {
    if (typeof navigator == 'undefined' || !navigator.getGamepads) return 0;
    var pads = navigator.getGamepads() || [];
    var count = 0;
    for (var i = 0; i < pads.length && count < most; i++) {
      var pad = pads[i];
      if (!pad || !pad.connected) continue;
      var base = (out >> 2) + count * 27;
      HEAP32[base] = pad.index;
      for (var b = 0; b < 24; b++) {
        var button = pad.buttons[b];
        var pressed = button ? (typeof button == 'object' ? button.pressed : button > 0.5) : false;
        HEAP32[base + 1 + b] = pressed ? 1 : 0;
      }
      // The triggers by how far they are pulled, 0..32767: the backend decides when they count
      // as pressed (platform/backends/pad_rules.h).
      [6, 7].forEach(function(b) {
        var button = pad.buttons[b];
        var value = button && typeof button == 'object' ? button.value : 0;
        HEAP32[base + 1 + b] = Math.round(Math.max(0, Math.min(1, value)) * 32767);
      });
      var axis = function(a) {
        var v = pad.axes[a] || 0;
        return Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
      };
      HEAP32[base + 25] = axis(0);
      HEAP32[base + 26] = axis(1);
      count++;
    }
    return count;
  },

  // PNG files, encoded by the page: `pixels` of `channels` bytes a pixel (1: indices into
  // `palette`'s `colours` RGB entries). Returns a malloc'd buffer, its length at `size`.
  tavro_encode_png: function(pixels, w, h, channels, palette, colours, size) {
    var data = HEAPU8.slice(pixels, pixels + w * h * channels);
    var table = colours > 0 ? HEAPU8.slice(palette, palette + colours * 3) : null;
    var png = tavroPng.encode(data, w, h, channels, table);
    var out = _malloc(png.length);
    HEAPU8.set(png, out);
    HEAP32[size >> 2] = png.length;
    return out;
  },

  // A small PNG encoder: the pixels in stored (uncompressed) deflate blocks, which every
  // reader takes; the browser's own compressors are asynchronous, and a screenshot is written
  // the moment it is asked for.
  $tavroPng: {
    crcTable: null,
    crc: function(bytes, start, end) {
      var table = tavroPng.crcTable;
      if (!table) {
        table = tavroPng.crcTable = new Uint32Array(256);
        for (var n = 0; n < 256; n++) {
          var c = n;
          for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
          table[n] = c >>> 0;
        }
      }
      var crc = 0xFFFFFFFF;
      for (var i = start; i < end; i++) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
      return (crc ^ 0xFFFFFFFF) >>> 0;
    },
    encode: function(data, w, h, channels, palette) {
      var rowBytes = w * channels + 1;
      var raw = new Uint8Array(rowBytes * h);
      for (var y = 0; y < h; y++) raw.set(data.subarray(y * w * channels, (y + 1) * w * channels), y * rowBytes + 1);
      var blocks = Math.max(1, Math.ceil(raw.length / 65535));
      var zlib = new Uint8Array(2 + raw.length + blocks * 5 + 4);
      zlib[0] = 0x78;
      zlib[1] = 0x01;
      var at = 2;
      for (var b = 0; b < blocks; b++) {
        var start = b * 65535, len = Math.min(65535, raw.length - start);
        zlib[at++] = b == blocks - 1 ? 1 : 0;
        zlib[at++] = len & 0xFF;
        zlib[at++] = len >> 8;
        zlib[at++] = ~len & 0xFF;
        zlib[at++] = (~len >> 8) & 0xFF;
        zlib.set(raw.subarray(start, start + len), at);
        at += len;
      }
      var a = 1, s = 0;
      for (var i = 0; i < raw.length; i++) {
        a = (a + raw[i]) % 65521;
        s = (s + a) % 65521;
      }
      var adler = ((s << 16) | a) >>> 0;
      zlib[at++] = adler >>> 24;
      zlib[at++] = (adler >>> 16) & 0xFF;
      zlib[at++] = (adler >>> 8) & 0xFF;
      zlib[at++] = adler & 0xFF;
      var chunks = [];
      var chunk = function(type, body) {
        var bytes = new Uint8Array(12 + body.length);
        var view = new DataView(bytes.buffer);
        view.setUint32(0, body.length);
        for (var i = 0; i < 4; i++) bytes[4 + i] = type.charCodeAt(i);
        bytes.set(body, 8);
        view.setUint32(8 + body.length, tavroPng.crc(bytes, 4, 8 + body.length));
        chunks.push(bytes);
      };
      var header = new Uint8Array(13);
      var hv = new DataView(header.buffer);
      hv.setUint32(0, w);
      hv.setUint32(4, h);
      header[8] = 8;
      header[9] = channels == 1 ? 3 : channels == 3 ? 2 : 6;
      chunk('IHDR', header);
      if (channels == 1) chunk('PLTE', palette);
      chunk('IDAT', zlib);
      chunk('IEND', new Uint8Array(0));
      var total = 8 + chunks.reduce(function(n, c) { return n + c.length; }, 0);
      var png = new Uint8Array(total);
      png.set([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A], 0);
      var offset = 8;
      chunks.forEach(function(c) { png.set(c, offset); offset += c.length; });
      return png;
    },
  },
  tavro_encode_png__deps: ['$tavroPng'],

  // The music: the sequencer's channel messages at machine times, the tune's start, silence.
  tavro_music_prepare: function(soundfont, gain) {
    var page = Module.tavroPage;
    if (page && page.music) page.music.prepare(UTF8ToString(soundfont), gain);
  },
  tavro_music_event: function(atMs, status, data1, data2) {
    var page = Module.tavroPage;
    if (page && page.music) page.music.event(atMs, status, data1, data2);
  },
  tavro_music_stop: function() {
    var page = Module.tavroPage;
    if (page && page.music) page.music.stop();
  },
  tavro_music_playable: function() {
    var page = Module.tavroPage;
    return page && page.music && page.music.playable() ? 1 : 0;
  },

  // One program of the module ended with `status` (the page's tavro.exit resolves).
  tavro_program_ended: function(status) {
    var page = Module.tavroPage;
    if (page && page.ended) page.ended(status);
  },
});
