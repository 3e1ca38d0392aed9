// The page's turn, then the program's: a message comes back before any
// timer would, and the animation clock still gets its frames in between.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const waiting = [];
  const channel = new MessageChannel();
  channel.port1.onmessage = function () {
    const next = waiting.shift();
    if (next) next();
  };

  // RESUME once the page has had its turn.
  function afterPageTurn(resume) {
    waiting.push(resume);
    channel.port2.postMessage(0);
  }

  vgalab.turns = {afterPageTurn};
})(window.vgalab);
