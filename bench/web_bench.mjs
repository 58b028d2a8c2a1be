// The web page's figures in headless Chromium without a GPU, on the real clock:
//   node bench/web_bench.mjs [--no-walk] [--silent]     (after scripts/web.sh build)
// the time from loading to the first picture, pictures a second and processor time (the
// renderer's and the audio service's processes, from /proc, and of that the audio threads') in
// the logo scene and walking in the first room with the game's tune playing (--silent: with
// TAVRO_AUDIO=none), and the size of every file the site serves, raw and gzip.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {createRequire} from 'node:module';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(top, 'web/package.json'));
const {chromium} = require('playwright-core');
const site = process.env.TAVRO_SITE || path.join(top, 'build-web/site');
const walk = !process.argv.includes('--no-walk');
const silent = process.argv.includes('--silent');

// ---- the site's files -------------------------------------------------------------------
function files(folder) {
  return fs.readdirSync(folder, {withFileTypes: true}).flatMap(entry => {
    const full = path.join(folder, entry.name);
    return entry.isDirectory() ? files(full) : [full];
  });
}
let raw = 0, packed = 0, rawNoFont = 0, packedNoFont = 0;
const rows = [];
for (const file of files(site).sort()) {
  const bytes = fs.readFileSync(file);
  const gz = zlib.gzipSync(bytes, {level: 9}).length;
  raw += bytes.length;
  packed += gz;
  if (!file.endsWith('.sf2')) {
    rawNoFont += bytes.length;
    packedNoFont += gz;
  }
  rows.push([path.relative(site, file), bytes.length, gz]);
}
const big = rows.filter(([, size]) => size >= 20000);
console.log('files of the site (those of 20 KB and more; the rest summed):');
for (const [name, size, gz] of big) console.log(`  ${name.padEnd(36)} ${String(size).padStart(9)}  gzip ${String(gz).padStart(9)}`);
const small = rows.filter(([, size]) => size < 20000);
console.log(`  ${(small.length + ' smaller files').padEnd(36)} ${String(small.reduce((n, r) => n + r[1], 0)).padStart(9)}  gzip ${String(small.reduce((n, r) => n + r[2], 0)).padStart(9)}`);
const mb = n => (n / 1e6).toFixed(2) + ' MB';
console.log(`site: ${mb(raw)} raw, ${mb(packed)} gzip; without the soundfont ${mb(rawNoFont)} raw, ${mb(packedNoFont)} gzip`);

// ---- the page, served here ----------------------------------------------------------------
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm'};
const script = walk ? '2500 key Space\n25000 key Space\n55000 key Enter\n75000 key Space\n100000 key Space\n' +
  Array.from({length: 60}, (_, i) => `${104000 + i * 400} key ${['Right', 'Down', 'Left', 'Up'][Math.floor(i / 6) % 4]}`).join('\n') + '\n'
  : '';
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://x');
  if (url.pathname == '/bench-keys.txt') return response.end(script);
  const file = path.join(site, url.pathname == '/' ? 'index.html' : path.normalize(decodeURIComponent(url.pathname)));
  fs.readFile(file, (error, bytes) => {
    response.writeHead(error ? 404 : 200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    response.end(error ? undefined : bytes);
  });
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const which = spawnSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], {encoding: 'utf8'}).stdout.trim();
// The sound starts with the page's first key (the bench's own, below) as a person's would; the
// policy is lifted too, so that it cannot be what keeps the synthesizer from running.
const args = ['--autoplay-policy=no-user-gesture-required', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({executablePath: which, args});

// Processor time of the browser's renderer and audio processes, and of that the threads that
// render sound (the AudioWorklet's, the audio service's), in clock ticks.
const hz = Number(spawnSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}).stdout.trim()) || 100;
function ticksOf(statPath) {
  const fields = fs.readFileSync(statPath, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}
function browserTicks() {
  let ticks = 0, audio = 0;
  for (const pid of fs.readdirSync('/proc').filter(p => /^\d+$/.test(p))) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const service = command.includes('audio.mojom');
      if (!command.includes('--type=renderer') && !service) continue;
      ticks += ticksOf(`/proc/${pid}/stat`);
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const name = fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8');
        if (service || /audio|worklet/i.test(name)) audio += ticksOf(`/proc/${pid}/task/${task}/stat`);
      }
    } catch (e) { /* gone */ }
  }
  return {ticks, audio};
}

async function measure(page, name, seconds) {
  const before = await page.evaluate(() => ({pictures: tavro.stats.pictures, shown: tavro.stats.shown, at: performance.now(),
                                                       music: Object.assign({}, tavro.music)}));
  const ticks = browserTicks();
  await page.waitForTimeout(seconds * 1000);
  const after = await page.evaluate(() => ({pictures: tavro.stats.pictures, shown: tavro.stats.shown, at: performance.now(),
                                                       music: Object.assign({}, tavro.music)}));
  const span = (after.at - before.at) / 1000;
  const now = browserTicks();
  const share = n => (n / hz / span * 100).toFixed(1);
  console.log(`${name}: ${((after.pictures - before.pictures) / span).toFixed(1)} pictures/s composed, ` +
              `${((after.shown - before.shown) / span).toFixed(1)} drawn, ${share(now.ticks - ticks.ticks)} % of a core ` +
              `(sound ${share(now.audio - ticks.audio)} %; music: ${after.music.state}, ${after.music.played - before.music.played} notes)`);
}

const page = await (await browser.newContext({viewport: {width: 1024, height: 800}})).newPage();
const loaded = Date.now();
await page.goto(`${origin}/?${silent ? 'TAVRO_AUDIO=none&' : ''}${walk ? 'TAVRO_INPUT=bench-keys.txt' : ''}`);
await page.waitForFunction(() => tavro.stats.firstPictureMs >= 0);
await page.keyboard.press('Shift');
console.log(`first picture: ${await page.evaluate(() => Math.round(tavro.stats.firstPictureMs))} ms after the page began loading ` +
            `(${Date.now() - loaded} ms by the test's clock)`);
if (!walk) {
  await page.waitForTimeout(1000);
  await page.keyboard.press('Space');
}
await page.waitForTimeout(walk ? 6000 : 3000);
await measure(page, 'logo scene', 8);
if (walk) {
  await page.waitForTimeout(105000 - 17000);
  await measure(page, 'walking in the first room', 8);
}
await browser.close();
server.close();
