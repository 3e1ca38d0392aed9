// What the browser test (tests/web/browser_check.js) and the benchmark
// (web/bench.js) reach of the page, all on window.vgalab: players, the page's
// players once it is read; addPlayer; firstFrameMs, when the first picture
// was shown (run.js); bench.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  // A player made later, of an element laid out as the page's own (the browser test's key check).
  vgalab.addPlayer = function (element) {
    const player = new vgalab.Player(element);
    vgalab.players.push(player);
    return player;
  };

  // The browser build's benchmark (web/bench.cpp, web/bench.js): its figures as text.
  vgalab.bench = function () {
    return vgalab.module.newInstance(null, () => {}).then((instance) => {
      instance.FS.mkdir('/samples');
      Object.keys(window.VGALAB_SAMPLES).forEach((path) => {
        instance.FS.writeFile('/' + path, vgalab.module.sampleBytes(path));
      });
      return instance.UTF8ToString(vgalab.module.callWithStrings(instance, 'vgalab_bench', ['/samples']));
    });
  };
})(window.vgalab);
