// The browser build's figures beside the native ones, in one run: the filter
// passes and the viewers' draws of web/bench.cpp in headless Chromium, then
// the native benchmark's same names (./vgalab _bench_web); and the time from
// opening the page to a player's first frame. The figures come from the
// benchmark's own module (vgalab_bench.js and .wasm), which is the page's
// module with bench.cpp: the page itself carries none of it. Then the page's
// own costs (bench_page.js): its first paint over a slow link, and the
// renderer's CPU while players wait for a key.
//   node bench.js DRIVER PAGE BENCH_MODULE SAMPLES NATIVE_BENCH
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [driverDir, pagePath, benchModule, samplesDir, nativeBench] = process.argv.slice(2);
const { chromium } = require(path.resolve(driverDir, 'node_modules', 'playwright-core'));
const { benchPage } = require('./bench_page');

const CHROMIUM_ARGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) CHROMIUM_ARGS.push('--no-sandbox');

function parse(text) {
  const figures = {};
  for (const line of text.split('\n')) {
    const [name, ms] = line.trim().split(/\s+/);
    if (name && ms !== undefined && !Number.isNaN(Number(ms))) figures[name] = Number(ms);
  }
  return figures;
}

(async () => {
  const browser = await chromium.launch({ executablePath: process.env.VGALAB_CHROMIUM || '/usr/bin/chromium',
                                          args: CHROMIUM_ARGS });
  // From opening the page to the first frame of a player (index.html?run=0), each time in a fresh page.
  const firstFrames = [];
  for (let i = 0; i < 7; ++i) {
    const context = await browser.newContext();
    const fresh = await context.newPage();
    await fresh.goto('file://' + path.resolve(pagePath) + '?run=0');
    await fresh.waitForFunction(() => window.vgalab.firstFrameMs !== undefined);
    firstFrames.push(await fresh.evaluate(() => window.vgalab.firstFrameMs));
    await context.close();
  }
  firstFrames.sort((a, b) => a - b);
  console.log(`open to first frame: median ${firstFrames[3].toFixed(0)} ms (${firstFrames.map((t) => t.toFixed(0)).join(', ')})`);

  // fadeout's 100 retrace-timed reloads, from its key (typed at once) to its
  // end; again with the inspector open, and what one of its updates costs.
  for (const inspect of ['', '&inspect=1']) {
    const context = await browser.newContext();
    const fade = await context.newPage();
    await fade.goto('file://' + path.resolve(pagePath));
    const run = await fade.evaluate(() => document.querySelector('.player[data-program="fadeout"]').dataset.run);
    await fade.goto('file://' + path.resolve(pagePath) + `?run=${run}&delay=0${inspect}`);
    await fade.waitForSelector(`.player[data-run="${run}"][data-exit-code]`, { state: 'attached', timeout: 20000 });
    const figures = await fade.evaluate((n) => {
      const player = window.vgalab.players.find((p) => p.element.dataset.run === n);
      const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)] || 0;
      return { ms: player.endedMs - window.vgalab.firstFrameMs, updates: player.inspector.updateMs.length,
               read: median(player.inspector.readMs), update: median(player.inspector.updateMs) };
    }, run);
    if (!inspect) {
      console.log(`fadeout's fade: ${(figures.ms / 1000).toFixed(2)} s`);
    } else {
      console.log(`fadeout's fade, the inspector open: ${(figures.ms / 1000).toFixed(2)} s; one update of ` +
                  `${figures.updates}: median ${figures.update.toFixed(2)} ms, its read of the record ${figures.read.toFixed(2)} ms`);
    }
    await context.close();
  }
  await benchPage(browser, pagePath);

  // The figures, in a page of their own: the module and the samples' pictures
  // handed over as base64, its factory given the bytes, so nothing is fetched.
  const page = await browser.newPage();
  await page.addScriptTag({ path: path.resolve(benchModule) });
  const wasm = fs.readFileSync(benchModule.replace(/\.js$/, '.wasm')).toString('base64');
  const samples = {};
  for (const name of fs.readdirSync(samplesDir).filter((file) => file.endsWith('.bmp'))) {
    samples[name] = fs.readFileSync(path.join(samplesDir, name)).toString('base64');
  }
  const web = parse(await page.evaluate(async ({ wasm, samples }) => {
    const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const instance = await VgalabBenchModule({
      wasmBinary: decode(wasm),
      preRun: [(module) => module.FS.init(() => null, () => {}, () => {})],
    });
    instance.FS.mkdir('/samples');
    for (const [name, bytes] of Object.entries(samples)) instance.FS.writeFile('/samples/' + name, decode(bytes));
    return instance.UTF8ToString(instance.ccall('vgalab_bench', 'number', ['string'], ['/samples']));
  }, { wasm, samples }));
  await browser.close();

  const filter = 'BM_(' + Object.keys(web).map((name) => name.replace(/^BM_/, '')).join('|') + ')$';
  const csv = execFileSync(nativeBench, [`--benchmark_filter=${filter}`, '--benchmark_format=csv'],
                           { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const native = {};
  for (const line of csv.split('\n')) {
    const fields = line.split(',');
    const name = (fields[0] || '').replace(/"/g, '');
    if (!(name in web)) continue;
    const unit = fields[4];
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[unit];
    if (scale !== undefined) native[name] = Number(fields[2]) * scale;
  }
  console.log('benchmark                        native ms   browser ms   browser / native');
  for (const name of Object.keys(web)) {
    const n = native[name];
    const ratio = n ? (web[name] / n).toFixed(2) : '-';
    console.log(`${name.padEnd(32)} ${(n === undefined ? '-' : n.toFixed(4)).padStart(9)}   ${web[name].toFixed(4).padStart(10)}   ${ratio.padStart(8)}`);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
