// The web page in Debian's Chromium, headless, against the site in build-web/site served on
// 127.0.0.1 by a server this test starts and ends:
//   node --test tests/web/   (./test runs it; TAVRO_SITE and TAVRO_GAME name the folders)
// A scripted run on the virtual clock shows the same pictures as the same run of the Linux
// build, headless; keys and a pad reach the game; setup's answers outlive a reload; a dropped
// animation plays as the player plays it on Linux.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {createRequire} from 'node:module';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(top, 'web/package.json'));
const {chromium} = require('playwright-core');
const site = process.env.TAVRO_SITE || path.join(top, 'build-web/site');
const game = process.env.TAVRO_GAME || path.join(top, 'build/tavro');

// The run to the first room and out, as the Linux tests script it, with the intro's player.
const fullRun = `2000 shot startup
2500 key Space
21000 shot logo
25000 key Space
40000 shot intro
54000 shot menu
55000 key Enter
72000 shot loading
75000 key Space
98000 shot greeting
100000 key Space
105000 shot firstroom
110000 key Esc
135000 shot closing
136000 key Space
`;

// Through the menu to the first scene, where the game's tune starts.
const toTheTune = '2500 key Space\n25000 key Space\n45000 key Enter\n65000 key Space\n';

// ---- a static server for the site, and the few files a test adds beside it ----------------
const served = new Map();  // '/test/NAME' -> bytes
let server, origin, browser, scratch;
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm'};

function serve(request, response) {
  const url = new URL(request.url, 'http://x');
  if (served.has(url.pathname)) {
    response.writeHead(200, {'Content-Type': 'application/octet-stream'});
    response.end(served.get(url.pathname));
    return;
  }
  const file = path.join(site, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
  const target = fs.existsSync(file) && fs.statSync(file).isDirectory() ? path.join(file, 'index.html') : file;
  fs.readFile(target, (error, bytes) => {
    if (error) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(target)] || 'application/octet-stream'});
    response.end(bytes);
  });
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).stdout.trim();
    if (found) return found;
  }
  throw new Error('no chromium on PATH');
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'tavro.wasm')), `no site in ${site}`);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-web-'));
  server = http.createServer(serve);
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({executablePath: chromiumPath(), args});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

async function openPage(query, prepare) {
  const context = await browser.newContext({viewport: {width: 800, height: 700}});
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', error => problems.push(error.message));
  if (prepare) await prepare(page);
  await page.goto(`${origin}/${query}`);
  return {page, context, problems};
}

// What the run in `page` wrote, by file name.
async function filesOf(page) {
  const files = await page.evaluate(() => {
    const out = {};
    for (const [name, bytes] of Object.entries(tavro.files())) out[name] = Array.from(bytes);
    return out;
  });
  return Object.fromEntries(Object.entries(files).map(([k, v]) => [k, Buffer.from(v)]));
}

// The files a run in the page wrote, once its program has ended.
async function runInPage(query, prepare) {
  const {page, context, problems} = await openPage(query, prepare);
  const status = await page.evaluate(() => tavro.exit);
  const files = await filesOf(page);
  await context.close();
  assert.deepEqual(problems, []);
  return {status, files};
}

function runNative(program, args, script, folder, programs = game, environment = {}) {
  const shots = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.writeFileSync(path.join(shots, 'keys.txt'), script);
  const result = spawnSync(path.join(programs, program), args, {
    cwd: folder || game,
    env: Object.assign({}, process.env, {TAVRO_VIDEO: 'headless', TAVRO_CLOCK: 'virtual', TAVRO_AUDIO: 'none',
                                         TAVRO_INPUT: path.join(shots, 'keys.txt'), TAVRO_SHOTS: shots}, environment),
  });
  return {status: result.status, shots, errors: String(result.stderr)};
}

// ---- PNG pictures as their pixels ----------------------------------------------------------
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, type = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('ascii', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind == 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
    } else if (kind == 'PLTE') palette = body;
    else if (kind == 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[type];
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? line[x - channels] : 0, b = previous[x], c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[x] = (line[x] + add) & 0xFF;
    }
    for (let x = 0; x < width; x++) {
      const source = type == 3 ? palette.subarray(line[x] * 3, line[x] * 3 + 3) : line.subarray(x * channels, x * channels + 3);
      source.copy(pixels, (y * width + x) * 3);
    }
    previous = line;
  }
  return {width, height, pixels};
}

function assertSamePicture(native, page, name) {
  const a = decodePng(native), b = decodePng(page);
  assert.equal(`${b.width}x${b.height}`, `${a.width}x${a.height}`, `${name}: size`);
  let differing = 0;
  for (let i = 0; i < a.pixels.length; i += 3) if (a.pixels.compare(b.pixels, i, i + 3, i, i + 3) != 0) differing++;
  assert.equal(differing, 0, `${name}: ${differing} pixels differ from the Linux run's`);
}

// The page's canvas as a short fingerprint, to see that something changed on the screen.
function canvasPrint(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let hash = 0;
    for (let i = 0; i < d.length; i += 97) hash = (Math.imul(hash, 31) + d[i]) | 0;
    return hash;
  });
}

async function waitForChange(page, before, what) {
  for (let i = 0; i < 100; i++) {
    await page.waitForTimeout(100);
    if ((await canvasPrint(page)) != before) return;
  }
  assert.fail(`${what}: the screen did not change`);
}

// The start-up screen waits for a key: the page is at it once the picture stands still.
async function atStartUpPrompt(page) {
  await page.waitForFunction(() => tavro.stats.pictures > 0);
  let last = null;
  for (let i = 0; i < 100; i++) {
    await page.waitForTimeout(200);
    const now = await canvasPrint(page);
    if (now == last) return now;
    last = now;
  }
  return last;
}

// ---- the tests -----------------------------------------------------------------------------
test('a scripted run in the page shows the pictures of the same run on Linux', async () => {
  // A game folder of the Linux build's programs and data tree with a tavro.cfg of its own, and
  // the page laid out as that very folder, so the start-up text names the same folder.
  const folder = path.join(scratch, 'game');
  fs.mkdirSync(folder);
  for (const entry of fs.readdirSync(game)) {
    if (entry == 'tavro.cfg') continue;
    const from = path.join(game, entry);
    if (['tavro', 'setup', 'play'].includes(entry)) fs.copyFileSync(from, path.join(folder, entry));
    else fs.symlinkSync(from, path.join(folder, entry));
  }
  for (const program of ['tavro', 'setup', 'play']) fs.chmodSync(path.join(folder, program), 0o755);
  const cfg = `"Zorvan"\r\n"y"\r\n"${folder}/"\r\n5\r\n`;
  fs.writeFileSync(path.join(folder, 'tavro.cfg'), cfg);
  served.set('/test/tavro.cfg', Buffer.from(cfg));
  served.set('/test/full-run.txt', Buffer.from(fullRun));
  const native = runNative('tavro', [], fullRun, folder, folder);
  assert.equal(native.status, 0, native.errors);
  const web = await runInPage(`?folder=${encodeURIComponent(folder)}&cfg=test/tavro.cfg&TAVRO_CLOCK=virtual` +
                              `&TAVRO_AUDIO=none&TAVRO_INPUT=test/full-run.txt`);
  assert.equal(web.status, 0);
  for (const shot of ['startup', 'logo', 'intro', 'menu', 'loading', 'greeting', 'firstroom', 'closing']) {
    assert.ok(web.files[shot + '.png'], `the page wrote no ${shot}.png`);
    assertSamePicture(fs.readFileSync(path.join(native.shots, shot + '.png')), web.files[shot + '.png'], shot);
  }
  for (const text of ['startup', 'closing'])
    assert.equal(web.files[text + '.txt'].toString(), fs.readFileSync(path.join(native.shots, text + '.txt'), 'utf8'));
});

test('keys typed into the page reach the game', async () => {
  const {page, context, problems} = await openPage('?TAVRO_AUDIO=none');
  const prompt = await atStartUpPrompt(page);
  await page.keyboard.press('Space');
  await waitForChange(page, prompt, 'Space at the start-up prompt');
  await context.close();
  assert.deepEqual(problems, []);
});

test('a game controller reaches the game: A is Space', async () => {
  const {page, context, problems} = await openPage('?TAVRO_AUDIO=none', page => page.addInitScript(() => {
    const buttons = Array.from({length: 17}, () => ({pressed: false, value: 0}));
    window.testPad = buttons;
    navigator.getGamepads = () => [{index: 0, connected: true, buttons, axes: [0, 0, 0, 0], mapping: 'standard'}];
  }));
  const prompt = await atStartUpPrompt(page);
  await page.evaluate(() => { testPad[0] = {pressed: true, value: 1}; });
  await waitForChange(page, prompt, 'the pad\'s A at the start-up prompt');
  await context.close();
  assert.deepEqual(problems, []);
});

test('setup\'s answers are there when the game starts after a reload', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${origin}/?program=setup`);
  await page.waitForFunction(() => tavro.stats.pictures > 0);
  await page.waitForTimeout(300);
  await page.keyboard.press('n');
  await page.keyboard.type('/usr/share/games/tavro/');
  await page.keyboard.press('Enter');
  await page.keyboard.type('3');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => tavro.exit), 0);
  served.set('/test/startup.txt', Buffer.from('2000 shot startup\n2100 quit\n'));
  await page.goto(`${origin}/?TAVRO_CLOCK=virtual&TAVRO_AUDIO=none&TAVRO_INPUT=test/startup.txt`);
  await page.evaluate(() => tavro.exit);
  const text = await page.evaluate(() => new TextDecoder().decode(tavro.files()['startup.txt']));
  await context.close();
  assert.match(text, /Sound: +n/);
  assert.match(text, /Delay Factor: +3/);
});

test('an animation dropped on the page plays its frames as the player on Linux does', async () => {
  const animation = fs.readFileSync(path.join(game, 'fmv/zorvan.fli'));
  const script = '300 shot first\n1500 shot later\n4000 shot last\n4100 key Esc\n';
  served.set('/test/drop.txt', Buffer.from(script));
  const folder = fs.mkdtempSync(path.join(scratch, 'drop-'));
  fs.writeFileSync(path.join(folder, 'dropped.fli'), animation);
  const native = runNative('play', ['-s', 'dropped.fli'], script, folder);
  const {page, context, problems} = await openPage('?program=play&TAVRO_CLOCK=virtual&TAVRO_INPUT=test/drop.txt');
  await page.waitForFunction(() => window.tavro);
  await page.evaluate(bytes => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.fli'));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, Array.from(animation));
  await page.waitForURL(/dropped=/);
  const status = await page.evaluate(() => tavro.exit);
  const files = await filesOf(page);
  await context.close();
  assert.deepEqual(problems, []);
  assert.equal(status, native.status);
  for (const shot of ['first', 'later', 'last'])
    assertSamePicture(fs.readFileSync(path.join(native.shots, shot + '.png')), files[shot + '.png'], shot);
});

// ---- the music -------------------------------------------------------------------------------
test('after a key the page\'s synthesizer runs and plays the game\'s tune', async () => {
  served.set('/test/to-the-tune.txt', Buffer.from(toTheTune));
  const {page, context, problems} = await openPage('?TAVRO_CLOCK=virtual&TAVRO_INPUT=test/to-the-tune.txt');
  await page.waitForFunction(() => tavro.stats.pictures > 0);
  assert.equal(await page.evaluate(() => tavro.music.audio), 'none', 'sound before a key');
  await page.keyboard.press('Shift');
  await page.waitForFunction(() => tavro.music.audio == 'running' && tavro.music.scheduled > 0 && tavro.music.played > 0,
                             null, {timeout: 120000});
  // A hidden page's sound stands still with its machine, and goes on when it is shown again.
  const shown = hidden => page.evaluate(hidden => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await shown(true);
  await page.waitForFunction(() => tavro.music.audio == 'suspended', null, {timeout: 60000});
  const played = await page.evaluate(() => tavro.music.played);
  await shown(false);
  await page.waitForFunction(played => tavro.music.audio == 'running' && tavro.music.played > played, played,
                             {timeout: 120000});
  await context.close();
  assert.deepEqual(problems, []);
});

test('without its soundfont the page says so in one line and the game plays on', async () => {
  served.set('/test/not-a-soundfont.sf2', Buffer.from('RIFF\0\0\0\0WAVEfmt '));
  served.set('/test/to-the-tune-and-out.txt', Buffer.from(toTheTune + '70000 shot greeting\n70100 quit\n'));
  for (const [soundfont, line] of [['missing.sf2', /No music: the site has no missing\.sf2 \(404\)/],
                                   ['test/not-a-soundfont.sf2', /No music: test\/not-a-soundfont\.sf2 is not a soundfont/]]) {
    const {page, context, problems} = await openPage(`?TAVRO_SOUNDFONT=${soundfont}&TAVRO_CLOCK=virtual` +
                                                     '&TAVRO_INPUT=test/to-the-tune-and-out.txt');
    const said = [];
    page.on('console', message => { if (message.text().startsWith('tavro: No music')) said.push(message.text()); });
    await page.waitForFunction(() => tavro.stats.pictures > 0);
    await page.keyboard.press('Shift');
    assert.equal(await page.evaluate(() => tavro.exit), 0, soundfont);
    assert.ok(await page.evaluate(() => !!tavro.files()['greeting.png']), `${soundfont}: the game stopped`);
    assert.match(await page.textContent('#music'), line);
    assert.equal(said.length, 1, `${soundfont}: ${said.join(' / ')}`);
    await context.close();
    assert.deepEqual(problems, []);
  }
});

// The loudness of 16-bit samples, in dB of full scale.
function rmsDb(wav) {
  let sum = 0;
  for (let at = 44; at + 1 < wav.length; at += 2) sum += wav.readInt16LE(at) ** 2;
  return 10 * Math.log10(sum / ((wav.length - 44) / 2) / 32767 ** 2);
}

test('the page renders the tune into a WAV file as the Linux build does', async () => {
  const script = toTheTune + '80000 quit\n';
  served.set('/test/tune-wav.txt', Buffer.from(script));
  const folder = fs.mkdtempSync(path.join(scratch, 'wav-'));
  fs.writeFileSync(path.join(folder, 'tavro.cfg'), `"Zorvan"\r\n"y"\r\n"${game}/"\r\n5\r\n`);
  const native = runNative('tavro', [], script, folder, game,
                           {TAVRO_AUDIO: 'wav:music.wav', TAVRO_SOUNDFONT: 'TimGM6mb'});
  assert.equal(native.status, 0, native.errors);
  const linux = fs.readFileSync(path.join(folder, 'music.wav'));
  const web = await runInPage('?TAVRO_CLOCK=virtual&TAVRO_AUDIO=wav:music.wav&TAVRO_INPUT=test/tune-wav.txt');
  assert.equal(web.status, 0);
  const wav = web.files['music.wav'];
  assert.ok(wav, 'the page wrote no music.wav');
  assert.deepEqual(wav.subarray(0, 44), linux.subarray(0, 44), 'the header (so the length)');
  assert.ok(Math.abs(rmsDb(wav) - rmsDb(linux)) < 0.5, `loudness ${rmsDb(wav)} dB against ${rmsDb(linux)} dB`);
});
