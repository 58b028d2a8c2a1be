// The page around the PC: it fetches the data tree, keeps the user's files in the browser's
// storage, starts one of the three programs in the module (tavro.js, tavro.wasm), shows its
// pictures, hands it keys, touches and pads, plays its music, and gives a script what the run
// wrote through window.tavro (README.md describes it).
'use strict';

(function() {
  const params = new URLSearchParams(location.search);
  const programs = ['tavro', 'setup', 'play'];
  // As an installed game: the programs in one folder, the data tree in another, the user's
  // files in the browser's storage. With ?folder=PATH&cfg=URL, as a game folder of a Linux build
  // at PATH instead (programs, data and tavro.cfg together), so that a run in the page shows
  // exactly what the same run shows there.
  const gameFolder = params.get('folder');
  const programFolder = gameFolder || '/usr/lib/games/tavro';
  const dataFolder = gameFolder || '/usr/share/games/tavro';
  const home = '/home/web_user';
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');

  let resolveExit;
  const written = new Map();  // path -> true: what this run wrote
  const stats = {loadedAt: performance.now(), firstPictureMs: -1, pictures: 0, shown: 0};

  // The public side: a script (a test, a person's console) reads the run's end and files.
  const tavro = window.tavro = {
    program: programs.includes(params.get('program')) ? params.get('program') : 'tavro',
    exit: new Promise(resolve => { resolveExit = resolve; }),
    stats,
    files() {
      const out = {};
      for (const path of written.keys()) {
        try {
          out[path.slice(path.lastIndexOf('/') + 1)] = FS.readFile(path);
        } catch (e) { /* gone again */ }
      }
      return out;
    },
    // Keys as the page's own keyboard gives them, for a script ({code, key, shift, ...}).
    press(event) { queueEvent(Object.assign({kind: 1}, event)); },
  };

  function say(text, problem) {
    status.textContent = text;
    status.classList.toggle('problem', !!problem);
  }

  if (typeof WebAssembly != 'object') {
    say('This browser cannot run the game: it has no WebAssembly.', true);
    return;
  }
  if (!window.indexedDB) {
    say('This browser keeps no files for pages (no IndexedDB), so the game cannot keep its settings here.', true);
    return;
  }

  // Where this copy of the page keeps its files: one database per page address, so two copies
  // on one site keep theirs apart.
  function storeFolder() {
    const address = location.origin + location.pathname.replace(/[^/]*$/, '');
    let hash = 0x811c9dc5;
    for (let i = 0; i < address.length; i++) {
      hash ^= address.charCodeAt(i);
      hash = Math.imul(hash, 0x01000193) >>> 0;
    }
    return '/store/page-' + hash.toString(16).padStart(8, '0');
  }
  const store = storeFolder();

  // ---- the picture --------------------------------------------------------------------------
  const context = canvas.getContext('2d', {alpha: false});
  let image = null;
  let dirtyTop = 0, dirtyBottom = 0;

  function canvasSize() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width != w || canvas.height != h) {
      canvas.width = w;
      canvas.height = h;
    }
    return [w, h];
  }

  // The picture is drawn straight from the module's memory, where the backend keeps it between
  // presents: no copy of it is made on the way. A new place (a resize, the memory grown) gets a
  // new view and is drawn whole.
  function show(pixels, w, h, top, bottom) {
    if (!image || image.width != w || image.height != h || image.data.buffer !== pixels.buffer ||
        image.data.byteOffset != pixels.byteOffset) {
      image = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, w * h * 4), w, h);
      top = 0;
      bottom = h;
      dirtyTop = 0;
      dirtyBottom = 0;
    }
    dirtyTop = dirtyBottom > dirtyTop ? Math.min(dirtyTop, top) : top;
    dirtyBottom = Math.max(dirtyBottom, bottom);
    stats.pictures++;
    if (stats.firstPictureMs < 0) stats.firstPictureMs = performance.now() - stats.loadedAt;
  }

  // What the program composed reaches the screen at the display's pace.
  function draw() {
    // A view whose memory has grown since is empty until the next picture gives a new one.
    if (image && image.data.length && dirtyBottom > dirtyTop && canvas.width == image.width &&
        canvas.height == image.height) {
      context.putImageData(image, 0, 0, 0, dirtyTop, image.width, dirtyBottom - dirtyTop);
      stats.shown++;
    }
    dirtyTop = dirtyBottom = 0;
    requestAnimationFrame(draw);
  }
  requestAnimationFrame(draw);
  new ResizeObserver(() => { canvasSize(); }).observe(canvas);

  // ---- keys, touches and pads ----------------------------------------------------------------
  const events = [];
  function queueEvent(event) {
    events.push(event);
    if (Module.tavroWake) Module.tavroWake();
    music.unlock();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.body.requestFullscreen) document.body.requestFullscreen().catch(() => {});
  }

  const pageKeys = new Set(['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12', 'Tab', 'Space', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'Quote', 'Slash']);
  document.addEventListener('keydown', event => {
    if (event.target && event.target.id == 'typing') return;
    if (event.altKey && (event.code == 'Enter' || event.code == 'NumpadEnter')) {
      toggleFullscreen();
      event.preventDefault();
      return;
    }
    // Reload and the browser's own Ctrl keys stay the browser's, except Ctrl with a letter.
    if (event.metaKey) return;
    if (pageKeys.has(event.code) || !event.ctrlKey || /^Key[A-Z]$/.test(event.code)) event.preventDefault();
    queueEvent({kind: 1, code: event.code, key: event.key, shift: event.shiftKey, ctrl: event.ctrlKey,
                alt: event.altKey, repeat: event.repeat, numLock: event.getModifierState && event.getModifierState('NumLock')});
  });

  // The device's own keyboard (a phone's), for typing setup's answers.
  const typing = document.getElementById('typing');
  typing.addEventListener('input', () => {
    for (const ch of typing.value) queueEvent({kind: 1, code: '', key: ch});
    typing.value = '';
  });
  typing.addEventListener('keydown', event => {
    const named = {Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape', Tab: 'Tab'}[event.key];
    if (!named) return;
    event.preventDefault();
    queueEvent({kind: 1, code: named, key: event.key});
  });
  document.getElementById('keyboard').addEventListener('click', () => typing.focus());

  // The on-screen pad: a held button repeats as a held key does.
  for (const button of document.querySelectorAll('#pad button')) {
    let timer = null;
    const release = () => {
      clearTimeout(timer);
      timer = null;
      button.classList.remove('held');
    };
    button.addEventListener('pointerdown', event => {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      button.classList.add('held');
      const name = button.dataset.key;
      queueEvent({kind: 2, code: name});
      const again = delay => { timer = setTimeout(() => { queueEvent({kind: 2, code: name}); again(33); }, delay); };
      again(500);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
  }
  if (matchMedia('(pointer: coarse)').matches || params.get('touch') == '1') document.body.classList.add('touch');
  canvas.addEventListener('pointerdown', () => { canvas.focus(); music.unlock(); });

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('shot').addEventListener('click', () => queueEvent({kind: 4}));
  document.getElementById('record').addEventListener('click', () => queueEvent({kind: 5}));

  // ---- animations dropped or opened: they play in the player -------------------------------
  function playFile(file) {
    file.arrayBuffer().then(bytes => {
      sessionStorage.setItem('tavro-dropped', file.name);
      return caches.open('tavro-dropped').then(cache => cache.put('dropped/' + encodeURIComponent(file.name), new Response(bytes)));
    }).then(() => {
      // The player starts afresh with the file; the run's settings in the address stay.
      const next = new URLSearchParams(location.search);
      next.set('program', 'play');
      next.set('dropped', file.name);
      next.delete('file');
      location.href = '?' + next.toString();
    }).catch(() => say('The animation could not be handed to the player.', true));
  }
  const drop = document.getElementById('drop');
  document.addEventListener('dragover', event => { event.preventDefault(); drop.classList.add('shown'); });
  document.addEventListener('dragleave', event => { if (!event.relatedTarget) drop.classList.remove('shown'); });
  document.addEventListener('drop', event => {
    event.preventDefault();
    drop.classList.remove('shown');
    const file = event.dataTransfer.files[0];
    if (file) playFile(file);
  });
  document.getElementById('open').addEventListener('change', event => {
    if (event.target.files[0]) playFile(event.target.files[0]);
  });

  // ---- music -----------------------------------------------------------------------------------
  // music.js; a line under the bar says why there is none when the soundfont does not load.
  const audio = params.get('TAVRO_AUDIO') || '';
  const musicLine = document.getElementById('music');
  const music = tavroMusic(audio == 'none' ? 'none' : audio.startsWith('wav:') ? 'wav' : 'live', line => {
    musicLine.textContent = line;
  });
  tavro.music = music.stats;

  // ---- files -------------------------------------------------------------------------------
  function makeFolders(path) {
    let made = '';
    for (const part of path.split('/').filter(Boolean)) {
      made += '/' + part;
      try { FS.mkdir(made); } catch (e) { /* there already */ }
    }
  }

  function fetchBytes(url) {
    return fetch(url).then(response => {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      return response.arrayBuffer();
    }).then(bytes => new Uint8Array(bytes));
  }

  // The data tree, file by file as the site lists them; a file the site lacks is simply not
  // there, and the game says so as it would on a disk without it.
  function fetchDataTree() {
    return fetch('data/files.txt').then(r => r.ok ? r.text() : '').then(list => {
      const names = list.split('\n').filter(Boolean);
      return Promise.all(names.map(name => {
        if (name.endsWith('/')) {
          makeFolders(dataFolder + '/' + name);
          return null;
        }
        return fetchBytes('data/' + name).then(bytes => {
          const path = dataFolder + '/' + name;
          makeFolders(path.slice(0, path.lastIndexOf('/')));
          FS.writeFile(path, bytes);
        }).catch(error => console.warn('tavro: the site has no ' + name + ' (' + error.message + ')'));
      }));
    });
  }

  function syncStore(populate) {
    return new Promise(resolve => FS.syncfs(populate, error => {
      if (error) console.warn('tavro: the browser\'s storage: ' + error);
      resolve(!error);
    }));
  }

  function download(path) {
    const bytes = FS.readFile(path);
    const name = path.slice(path.lastIndexOf('/') + 1);
    const type = name.endsWith('.png') ? 'image/png' : 'application/octet-stream';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // What the run writes: remembered for tavro.files(); the user's screenshots and recordings
  // are downloaded once complete; the store is saved soon after it changes.
  let storeTimer = null;
  function changed(path) {
    if (path.startsWith(store + '/') && !storeTimer) {
      storeTimer = setTimeout(() => { storeTimer = null; syncStore(false); }, 500);
    }
  }
  function watchWrites() {
    const userShots = home + '/Pictures/Screenshots/';
    const userVideos = home + '/Videos/';
    const wrap = (name, after) => {
      const original = FS[name];
      FS[name] = function() {
        const result = original.apply(this, arguments);
        after.apply(null, arguments);
        return result;
      };
    };
    wrap('write', stream => { if (stream.path) { written.set(stream.path, true); changed(stream.path); } });
    wrap('rename', (from, to) => {
      if (written.delete(from)) written.set(to, true);
      changed(to);
      if (to.startsWith(userShots) && to.endsWith('.png')) download(to);
    });
    wrap('unlink', path => { written.delete(path); changed(path); });
    wrap('close', stream => {
      const path = stream.path || '';
      if (path.startsWith(userVideos) && /\.fl[ic]$/.test(path) && written.has(path)) download(path);
    });
  }

  // ---- the run -----------------------------------------------------------------------------
  const environment = {};
  for (const [name, value] of params) if (/^TAVRO_[A-Z_]+$/.test(name)) environment[name] = value;

  function programArguments() {
    if (tavro.program != 'play') return [];
    const options = (params.get('args') || '').split(' ').filter(Boolean);
    const name = params.get('dropped') || (params.get('file') || '').replace(/^.*\//, '');
    // A file the user brought plays whatever its size, as with -s.
    if (params.get('dropped') && !options.includes('-s')) options.unshift('-s');
    return name ? options.concat([name]) : options;
  }

  function fetchPlayFile() {
    const dropped = params.get('dropped');
    if (dropped) {
      return caches.open('tavro-dropped').then(cache => cache.match('dropped/' + encodeURIComponent(dropped)))
        .then(response => response ? response.arrayBuffer() : Promise.reject(new Error('gone')))
        .then(bytes => FS.writeFile(home + '/' + dropped, new Uint8Array(bytes)))
        .catch(() => say('The dropped animation is no longer here; drop it again.', true));
    }
    const file = params.get('file');
    if (!file) return Promise.resolve();
    return fetchBytes(file).then(bytes => FS.writeFile(home + '/' + file.replace(/^.*\//, ''), bytes))
      .catch(error => console.warn('tavro: ' + error.message));
  }

  function fetchConfig() {
    if (!gameFolder || !params.get('cfg')) return Promise.resolve();
    return fetchBytes(params.get('cfg')).then(bytes => FS.writeFile(gameFolder + '/tavro.cfg', bytes))
      .catch(error => console.warn('tavro: ' + error.message));
  }

  // An input script named in the address is fetched from beside the page.
  const inputScript = environment.TAVRO_INPUT;
  if (inputScript) environment.TAVRO_INPUT = home + '/input/' + inputScript.replace(/^.*\//, '');
  function fetchInputScript() {
    const script = inputScript;
    if (!script) return Promise.resolve();
    const path = environment.TAVRO_INPUT;
    makeFolders(home + '/input');
    return fetchBytes(script).then(bytes => FS.writeFile(path, bytes))
      .catch(error => console.warn('tavro: the input script ' + error.message));
  }

  function prepareFiles() {
    makeFolders(programFolder);
    for (const name of programs) FS.writeFile(programFolder + '/' + name, '', {mode: 0o755});
    try { FS.symlink(programFolder + '/' + tavro.program, '/proc/self/exe'); } catch (e) { /* kept */ }
    // The soundfont is served beside the page and loaded as the music starts; the file here
    // only tells the programs that there is one.
    makeFolders('/usr/share/sounds/sf2');
    FS.writeFile('/usr/share/sounds/sf2/TimGM6mb.sf2', '');
    makeFolders(home + '/Pictures/Screenshots');
    makeFolders(home + '/Videos');
    makeFolders(store);
    FS.mount(IDBFS, {}, store);
    FS.chdir(gameFolder || home);
    Object.assign(ENV, {HOME: home, XDG_CONFIG_HOME: store + '/config', XDG_PICTURES_DIR: home + '/Pictures',
                        XDG_VIDEOS_DIR: home + '/Videos'}, environment);
  }

  function run() {
    say(tavro.program == 'setup' ? 'Setup' : tavro.program == 'play' ? 'The animation player' : 'The game');
    watchWrites();
    canvas.focus();
    Module.callMain(programArguments());
  }

  function ended(code) {
    music.finished().then(() => syncStore(false)).then(() => {
      say('The program ended' + (code ? ' with status ' + code : '') + '. Reload the page to start it again.');
      resolveExit(code);
    });
  }

  window.Module = {
    thisProgram: programFolder + '/' + tavro.program,
    print: text => console.log(text),
    printErr: text => { console.warn(text); },
    tavroPage: {canvasSize, show, events, ended, music},
    preRun: [() => {
      prepareFiles();
      Module.addRunDependency('files');
      syncStore(true).then(stored => {
        if (!stored) throw new Error('storage');
        return Promise.all([fetchDataTree(), fetchInputScript(), fetchPlayFile(), fetchConfig()]);
      }).then(() => Module.removeRunDependency('files'), () => {
        say('This browser does not let the page keep files (its storage is off or full), so the game cannot start.', true);
      });
    }],
    onRuntimeInitialized: run,
    onAbort: what => say('The program stopped: ' + what, true),
  };

  const script = document.createElement('script');
  script.src = 'tavro.js';
  script.onerror = () => say('The page could not load its program (tavro.js).', true);
  document.body.appendChild(script);
})();
