// The inspector's checks for browser_check.js, on one page: a link opens a
// run at 1/4 of its speed with its inspector (?run=ID&inspect=1&speed=1/4),
// the other runs' inspectors open by a click on their button; each run's keys
// are pressed one at a time, and at each key read, once the inspector shows
// the state the program waits in, its swatches' colours, its plane pictures,
// its mode words and the registers it marks changed are written to OUT for
// browser_test.cpp to hold against the native shots. On the linked run's
// first key read a swatch is pointed at with the mouse and another tapped,
// and its registers' marks are seen to go while it waits;
// palgreen's first key is typed while paused and taken by "To the next key
// read". Then palread's Trace panel while it waits and after Stop, and the
// page at a phone's size, where the inspector is below its player and every
// control fits and is big enough to tap.
'use strict';
const fs = require('fs');
const path = require('path');

// The runs inspected, by program: the first run of each on the page.
const PROGRAMS = ['modexbar', 'modexramp', 'modexfill', 'dblscan', 'palgreen', 'bmpcentr', 'svgapix', 'tcgrad',
  'bankpix'];
const PHONE = { width: 390, height: 844 };
// The swatches pointed at and tapped on the linked run's first key read.
const POINTED = 21;
const TAPPED = 42;
// The run whose first key "To the next key read" takes.
const STEPPED = 'palgreen';
const RUN_TIMEOUT_MS = 60000;
// A register's mark lasts a second (inspector.js): gone well within this.
const MARKS_GONE_MS = 5000;
// The run whose Trace panel is read while it waits for its first key and after Stop: one line of trace.
const TRACED = 'palread';

// Until run N waits for a key with its inspector showing the state it waits
// in, or has ended: "waiting" or "ended", and the registers marked changed
// as that state is first shown.
async function waitForKeyRead(page, run) {
  const handle = await page.waitForFunction((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    if (p.element.dataset.exitCode !== undefined) return { read: 'ended', changed: '' };
    if (!p.run || !p.run.instance || !p.run.wake || !p.inspector.showsNow()) return false;
    const changed = Array.from(p.inspector.element.querySelectorAll('tr.changed'), (row) => row.dataset.register);
    return { read: 'waiting', changed: changed.join(',') || 'none' };
  }, run, { timeout: RUN_TIMEOUT_MS, polling: 'raf' });
  return handle.jsonValue();
}

// The DAC line of run N's inspector after ACT, which points at or taps a swatch.
async function entryLine(page, run, act) {
  await act();
  return page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return p.inspector.element.querySelector('.entry').textContent;
  }, run);
}

// Swatch ENTRY of run N tapped with a finger: touch events, as a phone sends them.
async function tapSwatch(page, run, entry) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
  const box = await page.locator(`.player[data-run="${run}"] [data-entry="${entry}"]`).boundingBox();
  const at = [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  await cdp.detach();
}

// Run N, waiting for its first key: paused, the key typed on it, then "To the
// next key read", which takes the key and pauses the run at its next read.
async function stepToKeyRead(page, run) {
  const player = `.player[data-run="${run}"]`;
  await page.click(`${player} .pause`);
  await page.keyboard.press('x');
  const typedWhilePaused = await page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return p.run.typed.length;
  }, run);
  await page.click(`${player} .step-key`);
  await page.waitForFunction((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return p.run.wake !== null && p.run.paused && p.inspector.showsNow();
  }, run, { timeout: RUN_TIMEOUT_MS, polling: 'raf' });
  const stopped = await page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return { paused: p.element.hasAttribute('data-paused') ? 1 : 0, waiting: p.element.dataset.activity === 'waiting' ? 1 : 0,
             moduleStill: p.run.instance._vgalab_paused() };
  }, run);
  // Going on, it waits there for the next key as before.
  await page.click(`${player} .pause`);
  return Object.assign(stopped, { typedWhilePaused });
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
  const program = await page.evaluate((n) => document.querySelector(`.player[data-run="${n}"]`).dataset.program, run);
  for (;;) {
    const keyRead = await waitForKeyRead(page, run);
    if (keyRead.read === 'ended') break;
    result[`changed${result.reads}`] = keyRead.changed;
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
    if (started && result.reads === 0) {
      const swatch = `.player[data-run="${run}"] [data-entry="${POINTED}"]`;
      fs.writeFileSync(path.join(outDir, `${name}-pointed.txt`), await entryLine(page, run, () => page.hover(swatch)));
      fs.writeFileSync(path.join(outDir, `${name}-tapped.txt`),
                       await entryLine(page, run, () => tapSwatch(page, run, TAPPED)));
      Object.assign(result, { pointed: POINTED, tapped: TAPPED });
      // Its marks go after a second, though the program only waits.
      result.marksFaded = await page.waitForFunction((n) => {
        const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
        return p.run.wake !== null && !p.inspector.element.querySelector('tr.changed');
      }, run, { timeout: MARKS_GONE_MS, polling: 'raf' }).then(() => 1, () => 0);
    }
    if (program === STEPPED && result.reads === 0) {
      const stepped = await stepToKeyRead(page, run);
      Object.assign(result, { stepPaused: stepped.paused, stepWaiting: stepped.waiting,
                              stepModulePaused: stepped.moduleStill, stepTypedWhilePaused: stepped.typedWhilePaused });
      ++result.reads;
      continue;
    }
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

// The Trace panel of a run that traces a line and waits for a key: palread
// opened and played by clicks, what the panel says in the wait, then after
// Stop; what its Mode panel says before the run, and the frames the page's
// open inspectors ask for once every run is over.
async function traceOfAWaitingRun(page, outDir) {
  const player = `.player[data-program="${TRACED}"]`;
  await page.locator(player).scrollIntoViewIfNeeded();
  await page.click(`${player} .inspect`);
  await page.waitForFunction((selector) => {
    const p = window.vgalab.players.find((q) => q.element.matches(selector));
    return window.vgalab.trace !== undefined && p.inspector.element.querySelector('.trace-counts') !== null;
  }, player);
  const idle = await page.evaluate((selector) => {
    const p = window.vgalab.players.find((q) => q.element.matches(selector));
    return p.inspector.element.querySelector('.mode-words').textContent;
  }, player);
  fs.writeFileSync(path.join(outDir, 'inspector-idle-words.txt'), idle);
  await page.click(`${player} .play`);
  const panel = (selector) => page.evaluate((s) => {
    const p = window.vgalab.players.find((q) => q.element.matches(s));
    const element = p.inspector.element.querySelector('.inspector-panel[data-panel="trace"]');
    return { counts: element.querySelector('.trace-counts').textContent,
             lines: element.querySelector('.trace-lines').textContent,
             link: element.querySelector('a[data-trace]').textContent };
  }, selector);
  // Waiting, a few frames on: the frames rest, so nothing later would read the lines.
  await page.waitForFunction((selector) => {
    const p = window.vgalab.players.find((q) => q.element.matches(selector));
    return p.run !== null && p.run.wake !== null;
  }, player, { timeout: RUN_TIMEOUT_MS, polling: 'raf' });
  await page.evaluate(async () => {
    for (let i = 0; i < 3; ++i) await new Promise((done) => requestAnimationFrame(done));
  });
  const waiting = await panel(player);
  await page.click(`${player} .stop`);
  const stopped = await panel(player);
  // Every run on the page over, no mark left: the open inspectors ask for no frame.
  const framesAsked = await page.evaluate(async () => {
    const ask = window.requestAnimationFrame;
    const wait = () => new Promise((done) => ask(done));
    await wait();
    let asked = 0;
    window.requestAnimationFrame = (callback) => {
      ++asked;
      return ask(callback);
    };
    for (let i = 0; i < 5; ++i) await wait();
    window.requestAnimationFrame = ask;
    return asked;
  });
  fs.writeFileSync(path.join(outDir, 'trace-waiting-counts.txt'), waiting.counts);
  fs.writeFileSync(path.join(outDir, 'trace-waiting-lines.txt'), waiting.lines);
  fs.writeFileSync(path.join(outDir, 'trace-stopped-link.txt'), stopped.link);
  return { program: TRACED, counts: 'trace-waiting-counts.txt', lines: 'trace-waiting-lines.txt',
           stopped: 'trace-stopped-link.txt', idleWords: 'inspector-idle-words.txt', framesAsked };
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
    // The player's controls, its time's, its Inspect toggle, its panels' summaries and the trace's link.
    const controls = Array.from(p.element.querySelectorAll('.controls button, .controls select, .controls .file, ' +
                                                           'summary, a[data-trace]'))
      .map((control) => control.getBoundingClientRect()).filter((box) => box.width > 0);
    return { below: inspector.top >= screen.bottom ? 1 : 0, within: inspector.right <= window.innerWidth + 0.5 ? 1 : 0,
             pageWidth: document.documentElement.scrollWidth, swatchPx: Math.floor(swatch.width),
             controls: controls.length, controlsWithin: controls.every((box) => box.right <= window.innerWidth + 0.5) ? 1 : 0,
             smallestControlPx: Math.floor(Math.min(...controls.map((box) => box.height))) };
  }, run);
}

// Every run of PROGRAMS on one page, the first opened by its link.
async function checkInspector(context, pageUrl, outDir, record) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // The link's run, by its section's id, waits for its first key, its inspector open: its keys come from here.
  await page.goto(`${pageUrl}?run=${PROGRAMS[0]}&inspect=1&keys=&speed=1/4`);
  await page.waitForFunction(() => window.vgalab.players !== undefined && window.vgalab.links.player().time !== null);
  const runs = await page.evaluate((programs) => programs.map((program) => {
    const element = document.querySelector(`.player[data-program="${program}"]`);
    return element ? Number(element.dataset.run) : -1;
  }), PROGRAMS);
  record('inspector-link', await page.evaluate((n) => {
    const p = window.vgalab.players.find((q) => q.element.dataset.run === String(n));
    return { run: n, open: p.inspector.isOpen ? 1 : 0, pressed: p.inspector.button.getAttribute('aria-pressed'),
             others: window.vgalab.players.filter((q) => q.inspector.isOpen).length,
             inspectors: document.querySelectorAll('.inspector').length, speed: p.element.dataset.speed,
             speedChosen: p.element.querySelector('.speed select').value,
             tracePanel: p.inspector.element.querySelectorAll('.inspector-panel[data-panel="trace"]').length };
  }, runs[0]));
  for (const run of runs.filter((n) => n >= 0)) {
    await playInspected(page, run, outDir, record);
  }
  record('inspector-trace', await traceOfAWaitingRun(page, outDir));
  const phone = await phoneLayout(page, runs[runs.length - 1]);
  record('inspector-phone', Object.assign(phone, { errors: errors.length }));
  errors.forEach((error) => console.error(`inspector: ${error}`));
  await page.close();
}

module.exports = { checkInspector, PROGRAMS };
