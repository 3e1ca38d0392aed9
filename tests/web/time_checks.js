// The players' time, Trace and Source panels, on one page (browser_test.cpp's
// Browser.* checks read what this records): fadeout linked at 1/16 of its
// speed with its trace panel open, paused in its fade, stepped one refresh,
// then let go on to its end; the trace its link downloads, and the program's
// source as its Source panel shows it.
'use strict';
const fs = require('fs');
const path = require('path');

// The fade at 1/16: about 23 s, then the end.
const SLOW_RUN_TIMEOUT_MS = 90000;
// The program's time while paused, looked at again after this long.
const PAUSED_LOOK_MS = 300;

// The section of fadeout's run on its sample, as the page names it.
const FADE_SECTION = 'fadeout-rocket';
// The linked player's run and its module, in the page.
const LINKED = 'window.vgalab.links.player()';

async function checkTime(context, { pageUrl, outDir, record, savePicture, playerState }) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${pageUrl}?run=${FADE_SECTION}&speed=1/16&inspect=1`);
  await page.waitForFunction(() => window.vgalab.players !== undefined && window.vgalab.links.player() !== null);
  const run = await page.evaluate(() => Number(window.vgalab.links.player().element.dataset.run));
  // In its fade: the key typed, a few refreshes of the fade gone.
  await page.waitForFunction(`${LINKED}.run && ${LINKED}.run.scriptNext === 1 && ` +
                             `${LINKED}.element.dataset.activity === 'working'`, null, { timeout: 20000 });
  const speed = await page.evaluate(() => window.vgalab.links.player().element.dataset.speed);
  await page.click(`.player[data-run="${run}"] .pause`);
  // Paused: the program's turn is held, its clock stands still.
  await page.waitForFunction(`${LINKED}.run.held !== null`);
  const paused = await page.evaluate(async (lookMs) => {
    const instance = window.vgalab.links.player().run.instance;
    const clock = () => JSON.parse(instance.UTF8ToString(instance._vgalab_state()));
    const before = clock();
    await new Promise((done) => setTimeout(done, lookMs));
    const after = clock();
    return { before: before.refresh_count, after: after.refresh_count, beforeUs: before.time_us, afterUs: after.time_us };
  }, PAUSED_LOOK_MS);
  await page.click(`.player[data-run="${run}"] .step`);
  await page.waitForFunction(`${LINKED}.run.held !== null && ${LINKED}.run.instance._vgalab_paused() === 1`);
  // The record after the step, and the inspector's words once it shows that record.
  const stepped = await page.evaluate(async () => {
    const p = window.vgalab.links.player();
    const instance = p.run.instance;
    const text = instance.UTF8ToString(instance._vgalab_state());
    while (p.inspector.shownText !== text) await new Promise((done) => requestAnimationFrame(done));
    const state = JSON.parse(text);
    return { count: state.refresh_count, us: state.time_us,
             words: p.inspector.element.querySelector('.clock').textContent };
  });
  fs.writeFileSync(path.join(outDir, 'time-clock.txt'), stepped.words);
  const pausedMark = await page.evaluate(() => window.vgalab.links.player().element.hasAttribute('data-paused'));
  await page.click(`.player[data-run="${run}"] .pause`);
  await page.waitForSelector(`.player[data-run="${run}"][data-exit-code]`,
                             { timeout: SLOW_RUN_TIMEOUT_MS, state: 'attached' });
  const state = await playerState(page, run);
  const picture = await savePicture(page, run, 'time-slow.rgba');
  // The whole trace, as the link downloads it.
  const trace = await page.evaluate(async (n) => {
    const link = document.querySelector(`section:has(.player[data-run="${n}"]) a[download][data-trace]`);
    if (!link || !link.href.startsWith('blob:')) return null;
    return (await fetch(link.href)).text();
  }, run);
  fs.writeFileSync(path.join(outDir, 'time-trace.txt'), trace === null ? '' : trace);
  // The Source panel, opened.
  const source = await page.evaluate(async (n) => {
    const details = document.querySelector(`.player[data-run="${n}"] details.source`);
    details.open = true;
    const pre = details.querySelector('.source-text');
    while (!pre.querySelector('.line')) await new Promise((done) => setTimeout(done, 20));
    return { path: details.dataset.source, text: pre.textContent, lines: pre.querySelectorAll('.line').length };
  }, run);
  fs.writeFileSync(path.join(outDir, 'time-source.txt'), source.text);
  record('time', Object.assign({ run, speed, pausedBefore: paused.before, pausedAfter: paused.after,
                                 pausedBeforeUs: paused.beforeUs, pausedAfterUs: paused.afterUs, stepped: stepped.count,
                                 steppedUs: stepped.us, steppedWords: 'time-clock.txt',
                                 pausedMark: pausedMark ? 1 : 0, exitCode: state.exitCode, traced: trace === null ? 0 : 1,
                                 trace: 'time-trace.txt', source: source.path, sourceText: 'time-source.txt',
                                 sourceLines: source.lines, errors: errors.length }, picture));
  errors.forEach((error) => console.error(`time: ${error}`));
  await page.close();
}

module.exports = { checkTime };
