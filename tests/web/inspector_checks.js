// The inspector's checks for browser_check.js, on one page: a link opens a
// run with its inspector (?run=ID&inspect=1), the other runs' inspectors open by a
// click on their button; each run's keys are pressed one at a time, and at
// each key read, once the inspector shows the state the program waits in,
// its swatches' colours, its plane pictures and its mode words are written
// to OUT for browser_test.cpp to hold against the native shots. Then the
// page at a phone's size, where the inspector is below its player.
'use strict';
const fs = require('fs');
const path = require('path');

// The runs inspected, by program: the first run of each on the page.
const PROGRAMS = ['modexbar', 'modexramp', 'modexfill', 'dblscan', 'palgreen', 'bmpcentr', 'svgapix', 'tcgrad',
  'bankpix'];
const PHONE = { width: 390, height: 844 };
const RUN_TIMEOUT_MS = 60000;

// Until run N waits for a key with its inspector showing the state it waits
// in, or has ended: "waiting" or "ended".
async function waitForKeyRead(page, run) {
  const handle = await page.waitForFunction((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    if (p.element.dataset.exitCode !== undefined) return 'ended';
    const instance = p.run && p.run.instance;
    if (!instance || !p.run.wake) return false;
    return p.inspector.shownText === instance.UTF8ToString(instance._vgalab_state()) ? 'waiting' : false;
  }, run, { timeout: RUN_TIMEOUT_MS, polling: 'raf' });
  return handle.jsonValue();
}

// What run N's inspector shows: its swatches' colours (768 bytes, base64),
// its plane pictures (RGBA, base64, none outside the VGA 256-colour modes) and its mode words.
async function inspected(page, run) {
  return page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    const element = p.inspector.element;
    const bytes = [];
    element.querySelectorAll('[data-entry]').forEach((swatch) => {
      bytes.push(...getComputedStyle(swatch).backgroundColor.match(/\d+/g).slice(0, 3).map(Number));
    });
    const base64 = (data) => {
      let text = '';
      for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
      return btoa(text);
    };
    const planes = element.querySelector('.planes').hidden ? [] :
      Array.from(element.querySelectorAll('canvas[data-plane]'), (canvas) => ({
        width: canvas.width, height: canvas.height,
        rgba: base64(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data),
      }));
    return { dac: base64(Uint8Array.from(bytes)), planes, words: element.querySelector('.mode-words').textContent };
  }, run);
}

// Plays run N's own key script a key at a time, its inspector open, and writes what it showed at each key read.
async function playInspected(page, run, outDir, record) {
  const started = await page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    p.element.scrollIntoView();
    if (!p.inspector.isOpen) return false;
    return p.running;
  }, run);
  if (!started) {
    await page.click(`.player[data-run="${run}"] .inspect`);
    await page.evaluate((n) => window.vgalab.players.find((q) => q.element.dataset.run === String(n)).start({}), run);
  }
  const keys = await page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return p.plan.keys;
  }, run);
  const result = { program: '', reads: 0, open: 0 };
  for (;;) {
    if (await waitForKeyRead(page, run) === 'ended') break;
    const shown = await inspected(page, run);
    const name = `inspector-${run}-${result.reads}`;
    fs.writeFileSync(path.join(outDir, `${name}.dac`), Buffer.from(shown.dac, 'base64'));
    fs.writeFileSync(path.join(outDir, `${name}.txt`), shown.words);
    shown.planes.forEach((plane, p) => {
      fs.writeFileSync(path.join(outDir, `${name}-plane${p}.rgba`), Buffer.from(plane.rgba, 'base64'));
      result.planeWidth = plane.width;
      result.planeHeight = plane.height;
    });
    result.planes = shown.planes.length;
    // The next key of the script, as a visitor would type it on the player.
    const pressed = await page.evaluate(({ n, script, read }) => {
      const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
      const parsed = window.vgalab.keys.parseScript(p.run.instance, script);
      if (read >= parsed.keys.length) return false;
      p.run.press(parsed.keys[read]);
      return true;
    }, { n: run, script: keys, read: result.reads });
    ++result.reads;
    if (!pressed) break;
  }
  Object.assign(result, await page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return { program: p.plan.program, open: p.inspector.isOpen ? 1 : 0,
             exitCode: p.element.dataset.exitCode === undefined ? null : Number(p.element.dataset.exitCode) };
  }, run));
  record(`inspector-${run}`, result);
}

// Where the inspector lies at a phone's size: below its player's monitor, within the screen's width.
async function phoneLayout(page, run) {
  await page.setViewportSize(PHONE);
  return page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    p.element.scrollIntoView();
    const screen = p.element.querySelector('.screen').getBoundingClientRect();
    const inspector = p.inspector.element.getBoundingClientRect();
    const swatch = p.inspector.element.querySelector('[data-entry]').getBoundingClientRect();
    return { below: inspector.top >= screen.bottom ? 1 : 0, within: inspector.right <= window.innerWidth + 0.5 ? 1 : 0,
             pageWidth: document.documentElement.scrollWidth, swatchPx: Math.floor(swatch.width) };
  }, run);
}

// Every run of PROGRAMS on one page, the first opened by its link.
async function checkInspector(context, pageUrl, outDir, record) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // The link's run, by its section's id, waits for its first key, its inspector open: its keys come from here.
  await page.goto(`${pageUrl}?run=${PROGRAMS[0]}&inspect=1&keys=`);
  await page.waitForFunction(() => window.vgalab.players !== undefined);
  const runs = await page.evaluate((programs) => programs.map((program) => {
    const element = document.querySelector(`.player[data-program="${program}"]`);
    return element ? Number(element.dataset.run) : -1;
  }), PROGRAMS);
  record('inspector-link', await page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return { run: n, open: p.inspector.isOpen ? 1 : 0, pressed: p.inspector.button.getAttribute('aria-pressed'),
             others: window.vgalab.players.filter((q) => q.inspector.isOpen).length };
  }, runs[0]));
  for (const run of runs.filter((n) => n >= 0)) {
    await playInspected(page, run, outDir, record);
  }
  const phone = await phoneLayout(page, runs[runs.length - 1]);
  record('inspector-phone', Object.assign(phone, { errors: errors.length }));
  errors.forEach((error) => console.error(`inspector: ${error}`));
  await page.close();
}

module.exports = { checkInspector, PROGRAMS };
