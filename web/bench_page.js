// The page's own costs, for web/bench.js: the first contentful paint served
// over a slow link (a local static server, Chromium's network emulation), and
// the renderer's CPU while players wait for a key.
'use strict';
const { spawn } = require('child_process');
const path = require('path');

// The link: its latency and download rate.
const LATENCY_MS = 150;
const IDLE_MS = 10000;

// Debian's python3 serving FOLDER on a port of its own; resolves to {url, stop}.
function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('/usr/bin/python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'],
                         { cwd: folder, stdio: ['ignore', 'pipe', 'ignore'] });
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const port = /port (\d+)/.exec(chunk.toString());
      if (port) resolve({ url: `http://127.0.0.1:${port[1]}/`, stop: () => server.kill() });
    });
  });
}

// The first contentful paint of PAGE (its file) over a link of MBIT Mbit/s, in
// a fresh context without a cache; the median of COUNT, in ms.
async function firstPaintMs(browser, page, mbit, count) {
  const server = await serve(path.dirname(page));
  const times = [];
  try {
    for (let i = 0; i < count; ++i) {
      const context = await browser.newContext();
      const tab = await context.newPage();
      const cdp = await context.newCDPSession(tab);
      await cdp.send('Network.enable');
      const bytesPerSecond = mbit * 1e6 / 8;
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: LATENCY_MS,
                                                           downloadThroughput: bytesPerSecond,
                                                           uploadThroughput: bytesPerSecond });
      await tab.goto(server.url + path.basename(page), { waitUntil: 'commit', timeout: 120000 });
      const ms = await tab.waitForFunction(() => {
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        return paint ? paint.startTime : 0;
      }, null, { timeout: 120000 });
      times.push(await ms.jsonValue());
      await context.close();
    }
  } finally {
    server.stop();
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

// The renderer's CPU, as a share of one core, over IDLE_MS while the first
// COUNT players of PAGE wait for a key: the renderer processes' CPU time
// (all their threads), and the main thread's tasks (TaskDuration).
async function waitingCost(browser, page, count) {
  const context = await browser.newContext();
  const tab = await context.newPage();
  await tab.goto('file://' + path.resolve(page));
  await tab.waitForFunction(() => window.vgalab.players !== undefined);
  await tab.evaluate((n) => window.vgalab.players.slice(0, n).forEach((player) => player.start({})), count);
  await tab.waitForFunction((n) => window.vgalab.players.slice(0, n).every((p) => p.run && p.run.wake), count);
  await tab.waitForTimeout(1000);
  const cdp = await context.newCDPSession(tab);
  await cdp.send('Performance.enable');
  const system = await browser.newBrowserCDPSession();
  const rendererSeconds = async () => {
    const info = await system.send('SystemInfo.getProcessInfo');
    return info.processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
  };
  const taskSeconds = async () => {
    const metrics = await cdp.send('Performance.getMetrics');
    return metrics.metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const rendererBefore = await rendererSeconds(), tasksBefore = await taskSeconds();
  await tab.waitForTimeout(IDLE_MS);
  const renderer = (await rendererSeconds()) - rendererBefore, tasks = (await taskSeconds()) - tasksBefore;
  await system.detach();
  await context.close();
  return { renderer: 100 * renderer * 1000 / IDLE_MS, tasks: 100 * tasks * 1000 / IDLE_MS };
}

async function benchPage(browser, page) {
  for (const mbit of [1.6, 10]) {
    const ms = await firstPaintMs(browser, page, mbit, 3);
    console.log(`first contentful paint over http at ${mbit} Mbit/s, ${LATENCY_MS} ms: median ${ms.toFixed(0)} ms`);
  }
  for (const count of [1, 4]) {
    const cost = await waitingCost(browser, page, count);
    console.log(`${count} player${count > 1 ? 's' : ''} waiting for a key: renderer ${cost.renderer.toFixed(2)} % ` +
                `of a core (main thread's tasks ${cost.tasks.toFixed(2)} %)`);
  }
}

module.exports = { benchPage };
