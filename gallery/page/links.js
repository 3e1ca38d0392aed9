// index.html?run=ID starts the run of section ID (tcgrad, thresh-camera),
// ?run=N run N of programs.txt, with its key script, &keys=SCRIPT with
// another, &delay=MS at another pace, &speed=1/4 or 1/16 slowed; a link to
// no run says so. An id stays when lines are added to the list; a number moves.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const link = new URLSearchParams(window.location.search);
  // &speed=1/4 or 1/16: the program's time slowed from the start.
  const SPEEDS = {'1': 1, '1/4': 4, '1/16': 16};
  let linked = null;

  function startLinked(element) {
    linked = new vgalab.Player(element);
    if (link.has('delay') && /^[0-9]+$/.test(link.get('delay'))) linked.keyDelayMs = Number(link.get('delay'));
    if (SPEEDS[link.get('speed')]) linked.slowdown = SPEEDS[link.get('speed')];
    // It takes the keyboard once the page is read (takeFocus): focus lays the
    // page out, which with its fonts held the module's instantiation up 100 ms.
    const start = () => linked.start({script: link.has('keys') ? link.get('keys') : linked.plan.keys});
    if (link.get('inspect') !== '1') {
      start();
      return;
    }
    // Its inspector open before it starts, so that the run keeps its trace.
    linked.inspector.open().then(start, start);
  }

  // The player of the run the link names: by its number, or inside the section of its id.
  function linkedElement(given) {
    if (/^[0-9]+$/.test(given)) return document.querySelector('.player[data-run="' + given + '"]');
    const section = given ? document.getElementById(given) : null;
    return section && section.tagName === 'SECTION' ? section.querySelector('.player') : null;
  }

  // Read whole: the parser has put a node after it (it adds them in order), or the page is read.
  function isReadWhole(element) {
    if (document.readyState !== 'loading') return true;
    for (let at = element; at; at = at.parentNode) {
      if (at.nextSibling) return true;
    }
    return false;
  }

  // The linked player starts as soon as its element has been read whole (its
  // buttons, caps and panels: the player takes them all as it is made), while
  // the rest of the page is still read.
  function watch() {
    if (!link.has('run')) return;
    const ready = () => {
      const element = linkedElement(link.get('run'));
      if (linked || !element || !isReadWhole(element)) return Boolean(linked);
      startLinked(element);
      return true;
    };
    if (ready()) return;
    const observer = new MutationObserver(() => {
      if (ready()) observer.disconnect();
    });
    observer.observe(document.documentElement, {childList: true, subtree: true});
    document.addEventListener('DOMContentLoaded', () => {
      observer.disconnect();
      if (!ready()) showNotice();
    });
  }

  // A link to a run the page has not (no number, one out of range, none) says so at the top, as text.
  function showNotice() {
    const given = link.get('run');
    const shown = given.length > 40 ? given.slice(0, 40) + '\u2026' : given;
    const notice = document.createElement('p');
    notice.className = 'link-notice';
    notice.setAttribute('role', 'alert');
    const example = document.querySelector('section[id] .player');
    notice.textContent = '?run=' + shown + ': no such run on this page; its runs are numbered 0 to ' +
                         (document.querySelectorAll('.player').length - 1) +
                         (example ? ', or named by their sections, as ?run=' + example.closest('section').id : '') + '.';
    document.body.prepend(notice);
  }

  // The linked run's player, if it has started.
  function player() {
    return linked;
  }

  // Once the page is read: the linked player takes the keyboard and comes into view.
  function takeFocus() {
    if (!linked) return;
    linked.element.focus();
    linked.element.scrollIntoView();
  }

  vgalab.links = {watch, player, takeFocus};
})(window.vgalab);
