// A player's Source panel: the program's own file, its lines numbered,
// from its script beside the page (web/sources/), loaded when first shown.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const FOLDER = 'sources/';

  function decode(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return new TextDecoder().decode(bytes);
  }

  // The text as a line each, numbered by the style sheet; its text is the file's, whole.
  function fill(pre, text) {
    const lines = text.split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    pre.replaceChildren(...lines.map((line, i) => {
      const span = document.createElement('span');
      span.className = 'line';
      span.textContent = i + 1 < lines.length || text.endsWith('\n') ? line + '\n' : line;
      return span;
    }));
  }

  // The panel DETAILS (its data-source the file's path) filled, once.
  function show(details) {
    if (details.dataset.loaded !== undefined) return;
    details.dataset.loaded = '';
    const path = details.dataset.source;
    const pre = details.querySelector('.source-text');
    pre.textContent = 'loading ' + path + '\u2026';
    vgalab.module.loadScript(FOLDER + path + '.js')
      .then(() => fill(pre, decode(window.VGALAB_SOURCES[path])))
      .catch(() => {
        delete details.dataset.loaded;
        pre.textContent = path + ' could not be loaded';
      });
  }

  vgalab.source = {show};
})(window.vgalab);
