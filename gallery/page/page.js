// The page's players, set up: the module compiles while the page is read, a
// linked run starts as soon as its player is read, the rest once the page is.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  function setUp() {
    const linked = vgalab.links.player();
    vgalab.players = Array.from(document.querySelectorAll('.player'),
                                (element) => (linked && linked.element === element ? linked : new vgalab.Player(element)));
    vgalab.links.takeFocus();
  }

  vgalab.module.compile();
  vgalab.links.watch();
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUp);
  } else {
    setUp();
  }
})(window.vgalab);
