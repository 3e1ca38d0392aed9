// Drives headless Chromium through the demo page's players, in one browser
// session for every check (BrowserSession in browser_test.cpp); each check
// there (Browser.*) compares what this writes with the native runs:
//   node browser_check.js DRIVER PAGE OUT DROP_PICTURE STOP_RUN RLE8_RUN RUNS_PICTURE SHORT_PICTURE IMPORT_PAGE WINDOW_KEYS
// DRIVER: the folder the npm driver was installed into; PAGE: index.html;
// OUT: where results.txt (a line per check, each a name and key value
// pairs) and each canvas's RGBA and console text go; DROP_PICTURE: a BMP to
// drop on run 0's player; STOP_RUN: a run with a long key script, stopped
// while it types; RLE8_RUN: a run of bmprle8, whose file button is given
// RUNS_PICTURE, an RLE8 file of runs far off the screen, and a file too big;
// SHORT_PICTURE: a BMP the endings check drops where a read past its end ends the run.
// IMPORT_PAGE: a page of the picture importer (web/import_picture.js) with
// cases.txt beside it, a line per import: its name, its file and its form;
// its photo.png and photo.bmp are dropped on the demo page's players too.
// WINDOW_KEYS: runs of keys for keyecho, a line each, its key strokes
// ("Shift+Control+Alt+KeyA") apart by blanks.
'use strict';
const fs = require('fs');
const path = require('path');

const [driverDir, pagePath, outDir, dropPicture, stopRun, rle8Run, runsPicture, shortPicture, importPage, windowKeys] = process.argv.slice(2);
const { chromium } = require(path.resolve(driverDir, 'node_modules', 'playwright-core'));
const { checkInspector } = require('./inspector_checks');
const { checkTime } = require('./time_checks.js');

const CHROMIUM_ARGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
// Chromium's sandbox refuses to start as root.
if (process.getuid && process.getuid() === 0) CHROMIUM_ARGS.push('--no-sandbox');
const PAGES_AT_ONCE = 3;
const RUN_TIMEOUT_MS = 60000;

const pageUrl = 'file://' + path.resolve(pagePath);

// The canvas as toDataURL gives it, decoded again: width, height and RGBA.
async function canvasPicture(page, run) {
  return page.evaluate(async (n) => {
    const canvas = document.querySelector(`.player[data-run="${n}"] canvas`);
    const image = new Image();
    image.src = canvas.toDataURL();
    await image.decode();
    const copy = document.createElement('canvas');
    copy.width = image.width;
    copy.height = image.height;
    const context = copy.getContext('2d');
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, image.width, image.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
    return { width: image.width, height: image.height, rgba: btoa(text) };
  }, run);
}

async function savePicture(page, run, name) {
  const picture = await canvasPicture(page, run);
  fs.writeFileSync(path.join(outDir, name), Buffer.from(picture.rgba, 'base64'));
  return { width: picture.width, height: picture.height, pixels: name };
}

async function playerState(page, run) {
  return page.evaluate((n) => {
    const element = document.querySelector(`.player[data-run="${n}"]`);
    const player = window.vgalab.players.find((p) => p.element === element);
    return { exitCode: element.dataset.exitCode === undefined ? null : Number(element.dataset.exitCode),
             state: element.dataset.state || '', status: element.querySelector('.status').textContent,
             shown: player.run && player.run.shownAny ? 1 : 0, console: element.querySelector('.console').textContent };
  }, run);
}

function saveConsole(result, name) {
  fs.writeFileSync(path.join(outDir, name), result.console);
  result.console = name;
  return result;
}

async function waitForEnd(page, run, timeout = RUN_TIMEOUT_MS) {
  await page.waitForSelector(`.player[data-run="${run}"][data-exit-code]`, { timeout, state: 'attached' });
}

// Every run with its own key script, typed as fast as the program reads, one
// after another on the players of one page, as a visitor plays them: loading
// the page (a renderer, the module, the samples) cost Chromium five times what
// a run does. The link that starts a run is the stop, script and phone checks'.
async function checkRuns(context, runs, record) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // Nothing from outside the page's folder: its files are all it needs.
  page.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) errors.push(`fetched ${request.url()}`);
  });
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.vgalab.players !== undefined);
  for (const run of runs) {
    const before = errors.length;
    await page.evaluate((n) => {
      const element = document.querySelector(`.player[data-run="${n}"]`);
      const player = window.vgalab.players.find((p) => p.element === element);
      element.scrollIntoView();
      player.keyDelayMs = 0;
      player.start({ script: player.plan.keys });
    }, run);
    await waitForEnd(page, run);
    const result = Object.assign({ run }, await playerState(page, run), await savePicture(page, run, `run-${run}.rgba`));
    result.errors = errors.length - before;
    errors.slice(before).forEach((error) => console.error(`run ${run}: ${error}`));
    record(`run-${run}`, saveConsole(result, `run-${run}.txt`));
  }
  await page.close();
}

// A file of NAME and BYTES (of TYPE) dropped on RUN's player.
async function dropFile(page, run, name, bytes, type = 'image/bmp') {
  await page.evaluate(({ n, fileName, base64, fileType }) => {
    const text = atob(base64);
    const data = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) data[i] = text.charCodeAt(i);
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], fileName, { type: fileType }));
    const player = document.querySelector(`.player[data-run="${n}"]`);
    player.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, { n: run, fileName: name, base64: bytes.toString('base64'), fileType: type });
}

// RUN's player once its run waits for a key, or once it has refused the picture.
async function waitForKeyOrRefusal(page, run) {
  await page.waitForFunction((n) => {
    const element = document.querySelector(`.player[data-run="${n}"]`);
    const player = window.vgalab.players.find((p) => p.element === element);
    return element.dataset.state === 'refused' || (player.run && player.run.wake);
  }, run, { timeout: RUN_TIMEOUT_MS });
}

// What the player's note says was done with the picture.
async function pictureNote(page, run) {
  return page.evaluate((n) => document.querySelector(`.player[data-run="${n}"] .picture-note .account`).textContent, run);
}

// A BMP dropped on a player becomes its picture; a file that is no picture
// is refused, and its bytes as they are, when asked for, get the program's own answer.
async function checkDrop(context, name, bytes) {
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.vgalab.players !== undefined);
  await dropFile(page, 0, name, bytes);
  await waitForKeyOrRefusal(page, 0);
  const first = await playerState(page, 0);
  fs.writeFileSync(path.join(outDir, `drop-${name}-first.txt`), first.status);
  if (first.state === 'refused') await page.click('.player[data-run="0"] .other-way');
  // The run waits for its key: the script's Esc ends it.
  await page.waitForFunction(() => document.querySelector('.player[data-run="0"]').dataset.state === 'running');
  await page.click('.player[data-run="0"] .script');
  await waitForEnd(page, 0);
  const result = Object.assign({ firstState: first.state, firstStatus: `drop-${name}-first.txt` },
                               await playerState(page, 0), await savePicture(page, 0, `drop-${name}.rgba`));
  await page.close();
  return saveConsole(result, `drop-${name}.txt`);
}

// Stop in the middle of a long key script ends the run at once; Run again starts afresh.
async function checkStop(context, run) {
  const page = await context.newPage();
  await page.goto(`${pageUrl}?run=${run}`);
  const selector = `.player[data-run="${run}"]`;
  await page.waitForFunction((s) => /to go/.test(document.querySelector(s + ' .status').textContent), selector);
  await page.waitForTimeout(1000);
  await page.evaluate((s) => {
    window.stopCheck = { run: window.vgalab.players.find((p) => p.element === document.querySelector(s)).run };
  }, selector);
  await page.click(selector + ' .stop');
  const stopped = await playerState(page, run);
  const before = await canvasPicture(page, run);
  // The stopped run's callbacks, called as the module would call them: none reaches the player.
  await page.evaluate(() => {
    const dropped = window.stopCheck.run;
    dropped.putChar(65);
    dropped.flushText();
    dropped.show(new Uint8Array(320 * 200 * 4).fill(255), 320, 200);
    dropped.waitKey(() => {});
  });
  await page.waitForTimeout(1000);
  const later = await playerState(page, run);
  const after = await canvasPicture(page, run);
  // Run again, and end it with the player's own keyboard.
  await page.click(selector + ' .play');
  await page.waitForFunction((s) => document.querySelector(s).dataset.state === 'running', selector);
  await page.waitForTimeout(300);
  await page.focus(selector);
  await page.keyboard.press('Escape');
  await waitForEnd(page, run);
  const again = await playerState(page, run);
  await page.close();
  return { stoppedState: stopped.state, stoppedExit: stopped.exitCode === null ? 'none' : stopped.exitCode,
           laterState: later.state, laterSameStatus: later.status === stopped.status ? 1 : 0,
           laterSameConsole: later.console === stopped.console ? 1 : 0,
           pictureStill: before.rgba === after.rgba ? 1 : 0, againExit: again.exitCode };
}

// A link with an empty script types nothing: the player waits for the keyboard, never ending the run itself.
async function checkEmptyScript(context) {
  const page = await context.newPage();
  await page.goto(`${pageUrl}?run=0&keys=`);
  await page.waitForFunction(() => window.vgalab.firstFrameMs !== undefined);
  await page.waitForTimeout(1000);
  const waiting = await playerState(page, 0);
  await page.focus('.player[data-run="0"]');
  await page.keyboard.press('Escape');
  await waitForEnd(page, 0);
  const ended = await playerState(page, 0);
  await page.close();
  return { waitingState: waiting.state, waitingExit: waiting.exitCode, endedExit: ended.exitCode };
}

// Keys typed on a player reach the program with the PC's codes: keyecho (a
// program of the tests) writes each code it reads to a file.
const TYPED_KEYS = ['a', 'Shift+A', 'Enter', 'Escape', 'Backspace', 'Tab', 'Space', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
  'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'F1', 'F10', 'Alt+KeyX', 'Alt+Digit3', '7'];
async function checkKeys(page) {
  await page.evaluate(() => {
    const template = document.querySelector('.player');
    const element = template.cloneNode(true);
    element.dataset.run = 'keys';
    element.dataset.program = 'keyecho';
    element.dataset.args = 'keys.txt';
    element.dataset.keys = '';
    delete element.dataset.picture;
    delete element.dataset.pictureAs;
    document.body.prepend(element);
    window.vgalab.addPlayer(element).start({});
  });
  await page.waitForFunction(() => window.vgalab.players.some((p) => p.element.dataset.run === 'keys' && p.run && p.run.wake));
  await page.focus('.player[data-run="keys"]');
  for (const key of TYPED_KEYS) await page.keyboard.press(key);
  await page.waitForTimeout(300);
  const codes = await page.evaluate(() => {
    const player = window.vgalab.players.find((p) => p.element.dataset.run === 'keys');
    return new TextDecoder().decode(player.run.instance.FS.readFile('/vgalab/keys.txt'));
  });
  const busy = await checkBusy(page);
  fs.writeFileSync(path.join(outDir, 'keys.txt'), codes);
  return Object.assign({ codes: 'keys.txt', typed: TYPED_KEYS.length }, busy);
}

// Tab and Shift+Tab on keyecho's picture go to the program; on its buttons
// they move the focus on, the program gets neither; Ctrl+] takes the focus to
// what follows the player, Ctrl+Shift+] to what comes before it, and neither
// reaches the program; nor does Enter on its focused Pause, which it presses.
async function checkLeave(page) {
  const selector = '.player[data-run="keys"]';
  const waiting = () => page.waitForFunction(() => window.vgalab.players.some(
    (p) => p.element.dataset.run === 'keys' && p.run && p.run.live && p.run.wake));
  const where = () => page.evaluate((s) => {
    const player = document.querySelector(s);
    const focused = document.activeElement;
    if (player.contains(focused)) return 'player';
    return player.compareDocumentPosition(focused) & Node.DOCUMENT_POSITION_FOLLOWING ? 'after' : 'before';
  }, selector);
  await page.evaluate(() => window.vgalab.players.find((p) => p.element.dataset.run === 'keys').start({}));
  await waiting();
  await page.focus(selector);
  await page.keyboard.press('Tab');
  await waiting();
  await page.keyboard.press('Shift+Tab');
  await waiting();
  const afterTabs = await where();
  // From a button, Tab goes to the next control, Shift+Tab back.
  await page.focus(selector + ' .stop');
  await page.keyboard.press('Tab');
  const tabbedTo = await page.evaluate(() => document.activeElement.className);
  await page.keyboard.press('Shift+Tab');
  const tabbedBack = await page.evaluate(() => document.activeElement.className);
  await page.keyboard.press('Control+BracketRight');
  const afterLeave = await where();
  await page.focus(selector + ' .play');
  await page.keyboard.press('Control+Shift+BracketRight');
  const afterBack = await where();
  // Enter on the focused Pause presses it, twice: paused, then going on, and the program gets no Enter.
  await page.focus(selector + ' .pause');
  await page.keyboard.press('Enter');
  const pausedByEnter = await page.evaluate((s) => document.querySelector(s).hasAttribute('data-paused'), selector);
  // Pressed, it gives the focus to the player, as a click does.
  await page.focus(selector + ' .pause');
  await page.keyboard.press('Enter');
  // A last key the program writes: the file then holds every key that reached it.
  await page.focus(selector);
  await page.keyboard.press('a');
  await page.waitForFunction(() => {
    const player = window.vgalab.players.find((p) => p.element.dataset.run === 'keys');
    return /(^|\n)97\n$/.test(new TextDecoder().decode(player.run.instance.FS.readFile('/vgalab/keys.txt')));
  });
  const codes = await page.evaluate(() => {
    const player = window.vgalab.players.find((p) => p.element.dataset.run === 'keys');
    const text = new TextDecoder().decode(player.run.instance.FS.readFile('/vgalab/keys.txt'));
    player.stop('stopped');
    return text;
  });
  fs.writeFileSync(path.join(outDir, 'leave-keys.txt'), codes);
  return { afterTabs, afterLeave, afterBack, tabbedTo, tabbedBack, pausedByEnter: pausedByEnter ? 1 : 0,
    codes: 'leave-keys.txt' };
}

// A long computation gives the page its turn: keyecho's 'y' reads a port for
// ten seconds without reading a key, and meanwhile the page's timer fires
// and Stop, clicked half a second in, ends the program before its pass is done.
async function checkBusy(page) {
  const selector = '.player[data-run="keys"]';
  await page.evaluate((s) => {
    const element = document.querySelector(s);
    // Stop lets go of the run's instance; its file still tells how far the program came.
    const busy = window.busyCheck = { instance: window.vgalab.players.find((p) => p.element === element).run.instance,
                                      ticks: 0, longestGapMs: 0, ticker: null };
    let last = performance.now();
    busy.ticker = setInterval(() => {
      const now = performance.now();
      ++busy.ticks;
      busy.longestGapMs = Math.max(busy.longestGapMs, now - last);
      last = now;
    }, 10);
  }, selector);
  await page.keyboard.press('y');
  await page.waitForTimeout(500);
  await page.click(selector + ' .stop');
  return page.evaluate((s) => {
    const busy = window.busyCheck;
    clearInterval(busy.ticker);
    const codes = new TextDecoder().decode(busy.instance.FS.readFile('/vgalab/keys.txt'));
    return { busyTicks: busy.ticks, busyLongestGapMs: Math.round(busy.longestGapMs),
             busyState: document.querySelector(s).dataset.state, busyPassDone: /ports done/.test(codes) ? 1 : 0 };
  }, selector);
}

// Each line of WINDOW_KEYS typed on keyecho's player afresh, with real key
// events, modifiers held down around the key; what the program wrote, to
// window-keys-N.txt. A run ends with its last key read, or with the program.
async function checkWindowKeys(page) {
  const selector = '.player[data-run="keys"]';
  const runs = fs.readFileSync(windowKeys, 'utf8').split('\n').filter((line) => line !== '');
  for (const [i, line] of runs.entries()) {
    await page.evaluate((s) => {
      const player = window.vgalab.players.find((p) => p.element === document.querySelector(s));
      player.start({});
    }, selector);
    await page.waitForFunction((s) => window.vgalab.players.some((p) => p.element === document.querySelector(s) &&
                                                                      p.run && p.run.wake), selector);
    // The run's instance, kept: its end lets go of it.
    await page.evaluate((s) => {
      window.windowKeysInstance = window.vgalab.players.find((p) => p.element === document.querySelector(s)).run.instance;
    }, selector);
    await page.focus(selector);
    for (const stroke of line.split(' ')) {
      const parts = stroke.split('+');
      const key = parts.pop();
      for (const modifier of parts) await page.keyboard.down(modifier);
      await page.keyboard.down(key);
      await page.keyboard.up(key);
      for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
    }
    await page.waitForFunction((s) => {
      const player = window.vgalab.players.find((p) => p.element === document.querySelector(s));
      return !player.running || (player.run.wake && player.run.typed.length === 0);
    }, selector);
    const codes = await page.evaluate(() => new TextDecoder().decode(window.windowKeysInstance.FS.readFile('/vgalab/keys.txt')));
    fs.writeFileSync(path.join(outDir, `window-keys-${i}.txt`), codes);
  }
  await page.evaluate((s) => window.vgalab.players.find((p) => p.element === document.querySelector(s)).stop('stopped'),
                      selector);
  return { runs: runs.length };
}

// Where the keys go: with run 0 playing, a picture dropped on run 1's player,
// then one chosen on run 2's, each takes the keyboard (marked data-focused),
// and its Esc ends that run, not run 0. Then the look of a disabled button.
const FOCUS_TIMEOUT_MS = 10000;
async function checkFocus(page) {
  const state = (n) => page.evaluate((run) => document.querySelector(`.player[data-run="${run}"]`).dataset.state || '', n);
  const focused = () => page.evaluate(() => Array.from(document.querySelectorAll('.player[data-focused]'),
                                                      (p) => p.dataset.run).join(',') || 'none');
  const waitingForKey = (n) => page.waitForFunction((run) => window.vgalab.players.some(
    (p) => p.element === document.querySelector(`.player[data-run="${run}"]`) && p.run && p.run.wake), n);
  await page.click('.player[data-run="0"] .play');
  await waitingForKey(0);
  await dropFile(page, 1, 'mine.bmp', fs.readFileSync(dropPicture));
  await waitingForKey(1);
  const focusedAfterDrop = await focused();
  // Gone to another player, the Esc would leave this one waiting: a bound, not the run's.
  await page.keyboard.press('Escape');
  await waitForEnd(page, 1, FOCUS_TIMEOUT_MS).catch(() => {});
  const firstStateAfterDrop = await state(0);
  const droppedExit = (await playerState(page, 1)).exitCode;
  await page.setInputFiles('.player[data-run="2"] input[type=file]', dropPicture);
  await waitingForKey(2);
  const focusedAfterChoice = await focused();
  await page.keyboard.press('Escape');
  await waitForEnd(page, 2, FOCUS_TIMEOUT_MS).catch(() => {});
  const look = await page.evaluate(() => {
    const stop = document.querySelector('.player[data-run="2"] .stop');
    const play = document.querySelector('.player[data-run="2"] .play');
    return { disabled: stop.disabled ? 1 : 0, disabledOpacity: getComputedStyle(stop).opacity,
             enabledOpacity: getComputedStyle(play).opacity };
  });
  const result = { droppedOn: 1, focusedAfterDrop, droppedExit, firstStateAfterDrop,
                   chosenOn: 2, focusedAfterChoice, chosenExit: (await playerState(page, 2)).exitCode,
                   firstStateAfterChoice: await state(0), focusedCount: (await focused()).split(',').length,
                   stopDisabled: look.disabled, disabledOpacity: look.disabledOpacity, enabledOpacity: look.enabledOpacity };
  await page.evaluate(() => window.vgalab.players.find((p) => p.element.dataset.run === '0').stop('stopped'));
  return result;
}

// Pictures of other kinds on the players, each dropped as a visitor drops it:
// a PNG on a fixed-layout player is imported into that form; a BMP on an
// 8-bit player runs as it is, then the import offered beside it.
async function checkPictureImports(page, record) {
  const dir = path.dirname(importPage);
  const playOut = async (run, name) => {
    await waitForKeyOrRefusal(page, run);
    const before = await playerState(page, run);
    const note = await pictureNote(page, run);
    fs.writeFileSync(path.join(outDir, `${name}-note.txt`), note);
    if (before.state !== 'refused') {
      await page.click(`.player[data-run="${run}"] .script`);
      await waitForEnd(page, run);
    }
    const result = Object.assign({ run, note: `${name}-note.txt` }, await playerState(page, run),
                                 await savePicture(page, run, `${name}.rgba`));
    record(name, saveConsole(result, `${name}.txt`));
  };
  // The first run's player that matches SELECTOR (the keys check adds players of no run).
  const runOf = (selector) => page.evaluate((s) => Number(Array.from(document.querySelectorAll(s),
    (p) => p.dataset.run).find((run) => /^[0-9]+$/.test(run))), selector);
  const fixed = await runOf('.player[data-form="fixed"]');
  await dropFile(page, fixed, 'photo.png', fs.readFileSync(path.join(dir, 'photo.png')), 'image/png');
  await playOut(fixed, 'drop-png-fixed');
  const eightBit = await runOf('.player[data-program="bmp256"]');
  await dropFile(page, eightBit, 'photo.bmp', fs.readFileSync(path.join(dir, 'photo.bmp')));
  await playOut(eightBit, 'drop-bmp-as-it-is');
  await page.click(`.player[data-run="${eightBit}"] .other-way`);
  await playOut(eightBit, 'drop-bmp-imported');
}

// Files chosen on bmprle8's file button: one past the page's limit is refused
// before it is read; an RLE8 file of runs far off the screen shows as natively.
async function checkChosenFiles(page) {
  const selector = `.player[data-run="${rle8Run}"]`;
  const limit = await page.evaluate((s) => Number(document.querySelector(s).dataset.maxPictureBytes), selector);
  let refused = { state: 'no-limit-stated', exitCode: null, status: '' };
  if (limit > 0) {
    const tooBig = path.join(outDir, 'too-big.bmp');
    fs.writeFileSync(tooBig, '');
    fs.truncateSync(tooBig, limit + 1);
    await page.setInputFiles(selector + ' input[type=file]', tooBig);
    await page.waitForFunction((s) => document.querySelector(s).dataset.state !== undefined, selector);
    refused = await playerState(page, rle8Run);
  }
  fs.writeFileSync(path.join(outDir, 'too-big.txt'), refused.status);
  await page.setInputFiles(selector + ' input[type=file]', runsPicture);
  await page.waitForFunction((s) => window.vgalab.players.some((p) => p.element === document.querySelector(s) && p.run && p.run.wake),
                             selector, { timeout: RUN_TIMEOUT_MS });
  await page.focus(selector);
  await page.keyboard.press('Escape');
  await waitForEnd(page, rle8Run);
  const result = Object.assign({ refusedState: refused.state, refusedExit: refused.exitCode, refusedStatus: 'too-big.txt' },
                               await playerState(page, rle8Run), await savePicture(page, rle8Run, 'runs.rgba'));
  return saveConsole(result, 'runs.txt');
}

// The status line follows the module's key wait: median waits for its first
// key, works while it sprinkles its noise, then waits for the next; each text
// the line took, in order, to activity.txt.
async function checkActivity(page) {
  const selector = await page.evaluate(() => {
    const element = Array.from(document.querySelectorAll('.player')).find((e) => e.dataset.program === 'median');
    element.scrollIntoView();
    const seen = window.activitySeen = [];
    new MutationObserver((records) => records.forEach((r) => r.addedNodes.forEach((n) => seen.push(n.textContent))))
      .observe(element.querySelector('.status'), { childList: true });
    window.vgalab.players.find((p) => p.element === element).start({});
    return `.player[data-run="${element.dataset.run}"]`;
  });
  await page.waitForSelector(selector + '[data-activity="waiting"]', { state: 'attached' });
  await page.focus(selector);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.activitySeen.filter((text) => text === 'waiting for a key').length >= 2);
  const waiting = await page.evaluate((s) => document.querySelector(s).dataset.activity, selector);
  await page.click(selector + ' .stop');
  const seen = await page.evaluate((s) => ({ texts: window.activitySeen,
                                              after: document.querySelector(s).dataset.activity || 'none' }), selector);
  fs.writeFileSync(path.join(outDir, 'activity.txt'), seen.texts.join('\n') + '\n');
  return { statuses: 'activity.txt', waiting, afterStop: seen.after };
}

// Links with a bad key script, and links to no run, on one page in turn: the
// script's message on the player's text screen, as text, and exit code 64,
// as a native run ends; for no run, a notice at the top of the page.
const BAD_SCRIPTS = ['Foo', 'x*0', 'Esc*-1', 'F11', '%ZZ', '<b>x</b>', 'x'.repeat(200000)];
const BAD_RUNS = ['x', '999', ''];
// A bad script ends its run at once; without this bound a wait would take the run's.
const BAD_LINK_TIMEOUT_MS = 10000;
async function checkLinks(context, record) {
  const page = await context.newPage();
  for (const [i, script] of BAD_SCRIPTS.entries()) {
    // %ZZ is no escape: the link carries it as typed.
    await page.goto(`${pageUrl}?run=0&keys=${script === '%ZZ' ? script : encodeURIComponent(script)}`);
    await waitForEnd(page, 0, BAD_LINK_TIMEOUT_MS).catch(() => {});
    const state = await playerState(page, 0);
    const shown = await page.evaluate(() => ({
      script: new URLSearchParams(window.location.search).get('keys'),
      elements: document.querySelectorAll('.player[data-run="0"] .console *, .player[data-run="0"] .status *').length,
    }));
    fs.writeFileSync(path.join(outDir, `link-keys-${i}.script`), shown.script);
    fs.writeFileSync(path.join(outDir, `link-keys-${i}.status`), state.status);
    record(`link-keys-${i}`, saveConsole(Object.assign(state, { elements: shown.elements }), `link-keys-${i}.txt`));
  }
  // A link by a section's id: the last section's, on the same page.
  const id = await page.evaluate(() => Array.from(document.querySelectorAll('section[id]')).pop().id);
  await page.goto(`${pageUrl}?run=${encodeURIComponent(id)}`);
  const started = await page.evaluate(() => Array.from(document.querySelectorAll('.player[data-state]'), (e) => e.dataset.run));
  await waitForEnd(page, started[0]);
  record('link-id', { id, started: started.join(','), exitCode: (await playerState(page, started[0])).exitCode });
  for (const [i, run] of BAD_RUNS.entries()) {
    await page.goto(`${pageUrl}?run=${encodeURIComponent(run)}`);
    const seen = await page.evaluate(() => {
      const notice = document.querySelector('.link-notice');
      return { notice: notice ? notice.textContent : '', running: document.querySelectorAll('.player[data-state]').length };
    });
    fs.writeFileSync(path.join(outDir, `link-run-${i}.txt`), seen.notice);
    record(`link-run-${i}`, { given: `link-run-${i}.given`, notice: `link-run-${i}.txt`, running: seen.running });
    fs.writeFileSync(path.join(outDir, `link-run-${i}.given`), run);
  }
  await page.close();
}

// Every way a run ends, played in turn on players of one page made as the
// page's own (LIKE: a program whose player is copied; PROGRAM: another), each
// for the native run of the same program and input (browser_test.cpp): by
// its key script, by a dropped picture, with the console failing at its
// first byte (the page's stand-in for a full disk), by a trap. The trap's
// player plays again, and a player started before it ends afterwards by
// Ctrl+Break typed on it.
const ENDINGS = [
  { name: 'normal', like: 'tcgrad', adapter: 'vga', keys: 'Esc' },
  { name: 'video-mode', like: 'dither2x', adapter: 'vga', keys: 'Esc' },
  { name: 'runtime-median', like: 'median', drop: true },
  { name: 'runtime-graybuf', like: 'graybuf', drop: true },
  { name: 'runtime-fileview', like: 'fileview', drop: true },
  { name: 'console-lost', like: 'tcgrad', adapter: 'vga', keys: 'Esc', consoleLost: true },
  { name: 'trap', program: 'keyecho', keys: 't' },
  { name: 'trap-again', again: 'trap', keys: 't' },
];
const ENDING_TIMEOUT_MS = 20000;
async function checkEndings(page, record) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const makePlayer = (name, ending) => page.evaluate(({ name, ending }) => {
    const template = document.querySelector(ending.like ? `.player[data-program="${ending.like}"]` : '.player');
    const element = template.cloneNode(true);
    element.dataset.run = name;
    if (ending.program) {
      element.dataset.program = ending.program;
      element.dataset.args = 'keys.txt';
      delete element.dataset.picture;
      delete element.dataset.pictureAs;
    }
    element.dataset.adapter = ending.adapter || '';
    element.dataset.keys = ending.keys || '';
    document.body.prepend(element);
    window.vgalab.addPlayer(element).keyDelayMs = 0;
  }, { name, ending });
  const stopDisabled = (name) => page.evaluate((n) => document.querySelector(`.player[data-run="${n}"] .stop`).disabled, name);

  await makePlayer('break', { program: 'keyecho' });
  await page.click('.player[data-run="break"] .play');
  await page.waitForFunction(() => window.vgalab.players.some((p) => p.element.dataset.run === 'break' && p.run && p.run.wake));
  const picture = fs.readFileSync(shortPicture).toString('base64');
  for (const ending of ENDINGS) {
    const name = ending.again || ending.name;
    const before = errors.length;
    if (!ending.again) await makePlayer(name, ending);
    if (ending.consoleLost) {
      await page.evaluate(() => {
        const put = window.vgalab.Run.prototype.putChar;
        window.vgalab.Run.prototype.putChar = function () {
          window.vgalab.Run.prototype.putChar = put;
          throw new Error('the console is full');
        };
      });
    }
    if (ending.drop) {
      await page.evaluate(({ n, base64 }) => {
        const text = atob(base64);
        const data = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) data[i] = text.charCodeAt(i);
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], 'short.bmp', { type: 'image/bmp' }));
        const element = document.querySelector(`.player[data-run="${n}"]`);
        element.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, { n: name, base64: picture });
    } else if (ending.again) {
      // Run again, and the key typed on the player.
      await page.click(`.player[data-run="${name}"] .play`);
      await page.waitForFunction((n) => window.vgalab.players.some((p) => p.element.dataset.run === n && p.run && p.run.wake),
                                 name);
      await page.focus(`.player[data-run="${name}"]`);
      await page.keyboard.press(ending.keys);
    } else {
      await page.click(`.player[data-run="${name}"] .script`);
    }
    // A run that never ends is the failure this looks for: the bound is the check's.
    await waitForEnd(page, name, ENDING_TIMEOUT_MS).catch(() => {});
    const result = Object.assign(await playerState(page, name), { stopDisabled: await stopDisabled(name) ? 1 : 0,
                                                                   errors: errors.length - before });
    fs.writeFileSync(path.join(outDir, `ending-${ending.name}.status`), result.status);
    record(`ending-${ending.name}`, saveConsole(result, `ending-${ending.name}.txt`));
  }
  // The player started before the trap still plays.
  await page.focus('.player[data-run="break"]');
  await page.keyboard.press('Control+Pause');
  await waitForEnd(page, 'break');
  const ended = await playerState(page, 'break');
  fs.writeFileSync(path.join(outDir, 'ending-break.status'), ended.status);
  record('ending-break', saveConsole(Object.assign(ended, { stopDisabled: await stopDisabled('break') ? 1 : 0,
                                                             errors: errors.length }), 'ending-break.txt'));
}

// The text of ELEMENT that is shown, as a page's script: innerText gives none
// for a section out of sight, which the page does not lay out.
function shownText(element) {
  return Array.from(element.childNodes, (node) => (node.nodeType === Node.TEXT_NODE ? node.textContent
    : getComputedStyle(node).display === 'none' ? '' : shownText(node))).join('');
}
const SHOWN_TEXT = { content: `window.shownText = ${shownText}` };
// What the page loads before its first paint, and when: the module's scripts
// (added by the page, not in it) only after the paint, a sample's only when
// its player plays; then that player, waiting for its key, asks for no
// refresh. And which pictures keep hard edges when scaled.
const SCRIPTS_LOADED_LATER = /\/vgalab(-wasm)?\.js$|\/samples(\.js$|\/)/;
async function checkLoading(context) {
  const page = await context.newPage();
  await page.addInitScript((pattern) => {
    const later = new RegExp(pattern);
    window.loadingCheck = [];
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.tagName === 'SCRIPT' && later.test(node.src)) window.loadingCheck.push({ src: node.src, at: performance.now() });
        }
      }
    }).observe(document, { childList: true, subtree: true });
  }, SCRIPTS_LOADED_LATER.source);
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.VgalabModule !== undefined && window.VGALAB_WASM !== undefined &&
                             window.vgalab.players !== undefined &&
                             performance.getEntriesByName('first-contentful-paint').length > 0);
  const loaded = await page.evaluate(() => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0].startTime;
    const module = window.loadingCheck.filter((script) => /\/vgalab(-wasm)?\.js$/.test(script.src));
    const rendering = (selector) => getComputedStyle(document.querySelector(selector)).imageRendering;
    return { moduleScripts: module.length, moduleBeforePaint: module.filter((script) => script.at < paint).length,
             samplesBeforePlay: window.loadingCheck.length - module.length,
             card: rendering('.card .thumb>img'), figure: rendering('section figure img'),
             canvas: rendering('.player canvas'), poster: rendering('.player .poster') };
  });
  await page.evaluate(() => window.vgalab.players[0].start({}));
  await page.waitForFunction(() => window.vgalab.players[0].run.wake !== null);
  const waited = await page.evaluate(async () => {
    const run = window.vgalab.players[0].run;
    const present = run.instance._vgalab_present;
    let presents = 0;
    run.instance._vgalab_present = () => {
      ++presents;
      present();
    };
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const samples = window.loadingCheck.filter((script) => !/\/vgalab(-wasm)?\.js$/.test(script.src));
    return { presentsWhileWaiting: presents, playedSample: run.plan.picture,
             samplesAfterPlay: samples.map((script) => script.src.replace(/^.*\/web\//, '')).join(',') };
  });
  await page.close();
  return Object.assign(loaded, waited);
}

// A phone: the page fits its width, the monitor stays 4:3, a run plays.
async function checkPhone(browser, record) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
                                             deviceScaleFactor: 3 });
  await context.addInitScript(SHOWN_TEXT);
  const page = await context.newPage();
  await page.goto(`${pageUrl}?run=0&delay=0`);
  await waitForEnd(page, 0);
  const layout = await page.evaluate(() => {
    const screen = document.querySelector('.player[data-run="0"] .screen').getBoundingClientRect();
    return { viewportWidth: window.innerWidth, pageWidth: document.documentElement.scrollWidth,
             screenLeft: screen.left, screenRight: screen.right, screenWidth: screen.width, screenHeight: screen.height };
  });
  layout.exitCode = (await playerState(page, 0)).exitCode;
  record('phone', layout);
  // A player without its caps fails this check alone.
  record('phone-keys', await checkPhoneKeys(page).catch((error) => {
    console.error(`phone-keys: ${error.message}`);
    return { failed: 1 };
  }));
  await context.close();
}

// thresh played on the phone by its caps, tapped, and one key typed on the
// phone's keyboard, which gives text without a key event; the last cap is
// pressed with the keyboard's Enter, which presses a focused cap. PHONE_KEYS.script
// is the same keys as a key script, for the native run.
const CAP_TIMEOUT_MS = 10000;
const PHONE_KEYS = [{ tap: '2' }, { tap: '2' }, { tap: '1' }, { tap: '1' }, { typed: '3' }, { tap: '2' }, { enter: 'Esc' }];
async function checkPhoneKeys(page) {
  const selector = '.player[data-program="thresh"]';
  const player = page.locator(selector).first();
  const run = await player.getAttribute('data-run');
  const cap = (name) => player.getByRole('button', { name, exact: true });
  const before = await player.evaluate((element) => ({ status: window.shownText(element.querySelector('.status')),
                                                         capsOpen: element.querySelector('.caps')?.open ? 1 : 0 }));
  await player.locator('.play').tap();
  await page.waitForFunction((n) => window.vgalab.players.some((p) => p.element.dataset.run === n && p.run && p.run.wake), run);
  let focusedAfterTap = 'none';
  for (const key of PHONE_KEYS) {
    if (key.tap) {
      await cap(key.tap).tap({ timeout: CAP_TIMEOUT_MS });
      if (focusedAfterTap === 'none') {
        focusedAfterTap = await page.evaluate(() => Array.from(document.querySelectorAll('.player[data-focused]'),
                                                               (p) => p.dataset.run).join(',') || 'none');
      }
    } else if (key.typed) {
      await player.getByRole('textbox', { name: 'Other keys' }).tap({ timeout: CAP_TIMEOUT_MS });
      await page.keyboard.insertText(key.typed);
    } else {
      await cap(key.enter).focus({ timeout: CAP_TIMEOUT_MS });
      await page.keyboard.press('Enter');
    }
  }
  await waitForEnd(page, run);
  const script = PHONE_KEYS.map((key) => key.tap || key.typed || key.enter).join(' ');
  fs.writeFileSync(path.join(outDir, 'phone-keys.script'), script);
  fs.writeFileSync(path.join(outDir, 'phone-keys.status'), before.status);
  const picture = await page.evaluate((n) => document.querySelector(`.player[data-run="${n}"]`).dataset.picture, run);
  return saveConsole(Object.assign({ run, focusedAfterTap, capsOpen: before.capsOpen, script: 'phone-keys.script',
                                     statusBefore: 'phone-keys.status', picture },
                                   await playerState(page, run), await savePicture(page, run, 'phone-keys.rgba')),
                     'phone-keys.txt');
}

// Where a mouse is the input the caps wait a click away and the status line
// says to type on the picture; brightco's caps are all its program's keys.
async function checkDesktopCaps(page) {
  return page.evaluate(() => {
    const element = document.querySelector('.player[data-program="thresh"]');
    const status = window.shownText(element.querySelector('.status'));
    const caps = element.querySelector('.caps');
    const brightco = document.querySelectorAll('.player[data-program="brightco"] .caps button[data-key]');
    return { capsOpen: caps ? (caps.open ? 1 : 0) : 'none', typeOnThePicture: /type on the picture/.test(status) ? 1 : 0,
             tapTheKeys: /tap the keys/.test(status) ? 1 : 0,
             brightcoCaps: Array.from(brightco, (cap) => cap.dataset.key).join(',') || 'none' };
  });
}

// Each picture of the cases imported on one page, in turn: the file the
// importer gives and its account; the importer's module is not loaded before.
async function checkImports(context, record) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) errors.push(`fetched ${request.url()}`);
  });
  await page.goto('file://' + path.resolve(importPage));
  await page.waitForFunction(() => window.vgalab !== undefined && window.vgalab.importPicture !== undefined);
  const loadedBefore = await page.evaluate(() => (window.VgalabImportModule === undefined ? 0 : 1));
  const cases = fs.readFileSync(path.join(path.dirname(importPage), 'cases.txt'), 'utf8').trim().split('\n');
  for (const line of cases) {
    const [name, file, form] = line.split(' ');
    const bytes = fs.readFileSync(path.join(path.dirname(importPage), file));
    const result = await page.evaluate(async ({ fileName, base64, formName }) => {
      const text = atob(base64);
      const data = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) data[i] = text.charCodeAt(i);
      const imported = await window.vgalab.importPicture(new File([data], fileName), formName);
      let out = '';
      const got = imported.bytes || new Uint8Array(0);
      for (let i = 0; i < got.length; i += 8192) out += String.fromCharCode.apply(null, got.subarray(i, i + 8192));
      return { exitCode: imported.exitCode, written: imported.bytes ? 1 : 0, bytes: btoa(out), account: imported.account };
    }, { fileName: file, base64: bytes.toString('base64'), formName: form });
    fs.writeFileSync(path.join(outDir, `import-${name}.bmp`), Buffer.from(result.bytes, 'base64'));
    fs.writeFileSync(path.join(outDir, `import-${name}.txt`), result.account);
    record(`import-${name}`, { exitCode: result.exitCode, written: result.written, file: `import-${name}.bmp`,
                               account: `import-${name}.txt` });
  }
  record('import', { loadedBefore, cases: cases.length, errors: errors.length });
  errors.forEach((error) => console.error(`import: ${error}`));
  await page.close();
}

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const browser = await chromium.launch({ executablePath: process.env.VGALAB_CHROMIUM || '/usr/bin/chromium',
                                          args: CHROMIUM_ARGS });
  const context = await browser.newContext();
  await context.addInitScript(SHOWN_TEXT);
  const first = await context.newPage();
  await first.goto(pageUrl);
  const runs = await first.evaluate(() => Array.from(document.querySelectorAll('.player'), (p) => Number(p.dataset.run)));

  const lines = [];
  // A check's name, then its results as key value pairs: no value holds a blank.
  const record = (name, result) => {
    const pairs = Object.keys(result).filter((key) => typeof result[key] !== 'string' || !/\s/.test(result[key]))
      .map((key) => `${key} ${result[key] === null ? 'none' : result[key]}`);
    lines.push(`${name} ${pairs.join(' ')}`);
  };
  record('desktop-caps', await checkDesktopCaps(first));
  await first.close();
  // Run k on page k mod PAGES_AT_ONCE.
  await Promise.all(Array.from({ length: PAGES_AT_ONCE },
    (_, k) => checkRuns(context, runs.filter((run, i) => i % PAGES_AT_ONCE === k), record)));
  record('drop', await checkDrop(context, 'mine.bmp', fs.readFileSync(dropPicture)));
  record('drop-no-bmp', await checkDrop(context, 'notes.txt', Buffer.from('not a picture\n')));
  record('stop', await checkStop(context, Number(stopRun)));
  record('empty-script', await checkEmptyScript(context));
  const players = await context.newPage();
  await players.goto(pageUrl);
  await players.waitForFunction(() => window.vgalab.players !== undefined);
  record('keys', await checkKeys(players));
  record('leave', await checkLeave(players));
  record('window-keys', await checkWindowKeys(players));
  record('chosen-files', await checkChosenFiles(players));
  record('focus', await checkFocus(players));
  record('activity', await checkActivity(players));
  await checkPictureImports(players, record);
  await players.close();
  const endings = await context.newPage();
  await endings.goto(pageUrl);
  await endings.waitForFunction(() => window.vgalab.players !== undefined);
  await checkEndings(endings, record);
  await endings.close();
  await checkLinks(context, record);
  await checkTime(context, { pageUrl, outDir, record, savePicture, playerState });
  await checkPhone(browser, record);
  record('loading', await checkLoading(context));
  await checkImports(context, record);
  await checkInspector(context, pageUrl, outDir, record);
  fs.writeFileSync(path.join(outDir, 'results.txt'), lines.join('\n') + '\n');
  await browser.close();
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
