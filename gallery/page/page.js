// The page's players, set up: a linked run starts as soon as its player is
// read, the rest once the page is; the module loads and compiles after the
// page's first paint (a linked run has it load at once).
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  function setUp() {
    const linked = vgalab.links.player();
    vgalab.players = Array.from(document.querySelectorAll('.player'),
                                (element) => (linked && linked.element === element ? linked : new vgalab.Player(element)));
    vgalab.links.takeFocus();
    // After the next paint: a timer set in an animation frame fires once that frame is painted.
    requestAnimationFrame(() => setTimeout(() => {
      // A failure is the players' to say, when one starts.
      vgalab.module.compile().catch(() => {});
    }, 0));
  }

  vgalab.links.watch();
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUp);
  } else {
    setUp();
  }
})(window.vgalab);
