// The page's players, set up: a linked run starts as soon as its player is
// read (its inspector open with &inspect=1), the rest once the page is; the
// module loads and compiles after the page's first paint (a linked run has
// it load at once).
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  function setUp() {
    const linked = vgalab.links.player();
    vgalab.players = Array.from(document.querySelectorAll('.player'),
                                (element) => (linked && linked.element === element ? linked : new vgalab.Player(element)));
    vgalab.links.takeFocus();
    // A failure is the players' to say, when one starts.
    afterFirstPaint(() => vgalab.module.compile().catch(() => {}));
  }

  // THEN once the page's first contentful paint is on the screen; where the
  // browser does not tell, after the next frame (a timer set in an animation
  // frame fires once it is painted).
  function afterFirstPaint(then) {
    const told = window.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).includes('paint');
    if (!told) {
      requestAnimationFrame(() => setTimeout(then, 0));
      return;
    }
    const observer = new PerformanceObserver((list) => {
      if (!list.getEntriesByName('first-contentful-paint').length) return;
      observer.disconnect();
      then();
    });
    observer.observe({type: 'paint', buffered: true});
  }

  // A linked run needs the module at once: it loads with the page's head.
  const link = new URLSearchParams(window.location.search);
  if (link.has('run')) vgalab.module.loadWithTheHead(link.get('run'));
  vgalab.links.watch();
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUp);
  } else {
    setUp();
  }
})(window.vgalab);
