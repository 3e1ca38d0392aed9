// What the browser test (tests/web/browser_check.js) and the benchmark
// (web/bench.js) reach of the page, all on window.vgalab: players, the page's
// players once it is read; addPlayer; firstFrameMs, when the first picture
// was shown (run.js).
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  // A player made later, of an element laid out as the page's own (the browser test's key check).
  vgalab.addPlayer = function (element) {
    const player = new vgalab.Player(element);
    vgalab.players.push(player);
    return player;
  };
})(window.vgalab);
