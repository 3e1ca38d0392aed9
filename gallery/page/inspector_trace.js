// The inspector's Trace panel: its run's trace as the native --trace writes
// it (INT 10h calls and port writes, a line each), streaming while the
// inspector is open, its last lines in view with the count of each port's
// writes, and a link to the whole text. A run keeps a trace only when the
// inspector is open as it starts: the module writes none otherwise.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const LINES_IN_VIEW = 30;
  const COUNTS_SHOWN = 12;

  // Shown: no hidden element around it and no closed details.
  function isShown(element) {
    for (let at = element.parentElement; at; at = at.parentElement) {
      if (at.hidden || (at.tagName === 'DETAILS' && !at.open)) return false;
    }
    return !element.hidden;
  }

  // What a line counts under: its port, or the BIOS call.
  function countedAs(line) {
    if (line.startsWith('int10 ')) return 'INT 10h';
    const words = line.split(' ');
    return words.length > 1 && (words[0] === 'out' || words[0] === 'outw') ? words[1] + 'h' : null;
  }

  function countOfLines(count) {
    return count + (count === 1 ? ' line' : ' lines');
  }

  class TracePanel {
    constructor(element, program) {
      this.element = element;
      this.program = program;
      this.counts = document.createElement('p');
      this.counts.className = 'trace-counts';
      this.lines = document.createElement('pre');
      this.lines.className = 'trace-lines';
      this.link = document.createElement('a');
      this.link.setAttribute('download', program + '-trace.txt');
      this.link.setAttribute('data-trace', '');
      this.link.addEventListener('click', () => this.makeLink());
      element.append(this.counts, this.lines, this.link);
      this.clear('Play with this panel open to see the run\u2019s trace.');
    }

    clear(note) {
      this.instance = null;
      this.path = '';
      this.offset = 0;
      this.chunks = [];
      this.partial = '';
      this.last = [];
      this.tally = new Map();
      this.done = false;
      if (this.link.href) URL.revokeObjectURL(this.link.href);
      this.link.removeAttribute('href');
      this.link.textContent = '';
      this.counts.textContent = note;
      this.lines.textContent = '';
    }

    // ---- From the run (run.js) ----

    begin(instance, path) {
      this.clear('');
      this.instance = instance;
      this.path = path;
      this.link.textContent = 'The whole trace so far';
      this.link.href = '#';
    }

    // The lines the module has written since the last read.
    read() {
      if (!this.instance || this.done) return;
      const file = this.instance.UTF8ToString(this.instance._vgalab_trace_file());
      if (file) this.readFrom(file);
    }

    // The run has ended: its trace stands whole under its own name.
    finish() {
      if (!this.instance) return;
      this.readFrom(this.path);
      this.done = true;
      this.link.textContent = 'The whole trace (' + countOfLines(this.tallied()) + ')';
      this.makeLink();
      this.instance = null;
    }

    // The run was let go of before its end: its trace stops where it was read.
    letGo() {
      if (!this.instance) return;
      try {
        this.read();
      } catch (error) {
        // A module that failed is not called again: the trace stands as last read.
      }
      this.instance = null;
      this.link.textContent = 'The trace up to the stop (' + countOfLines(this.tallied()) + ')';
    }

    // ---- Its own ----

    readFrom(file) {
      const fs = this.instance.FS;
      const info = fs.analyzePath(file);
      if (!info.exists || info.object.usedBytes <= this.offset) return;
      const bytes = new Uint8Array(info.object.usedBytes - this.offset);
      const stream = fs.open(file, 'r');
      fs.read(stream, bytes, 0, bytes.length, this.offset);
      fs.close(stream);
      this.offset += bytes.length;
      this.take(new TextDecoder('latin1').decode(bytes));
    }

    take(text) {
      this.chunks.push(text);
      const lines = (this.partial + text).split('\n');
      this.partial = lines.pop();
      for (const line of lines) {
        const key = countedAs(line);
        if (key) this.tally.set(key, (this.tally.get(key) || 0) + 1);
      }
      this.last = this.last.concat(lines.slice(-LINES_IN_VIEW)).slice(-LINES_IN_VIEW);
      this.lines.textContent = this.last.join('\n');
      this.lines.scrollTop = this.lines.scrollHeight;
      const counts = Array.from(this.tally).sort((a, b) => b[1] - a[1]);
      this.counts.textContent = countOfLines(this.tallied()) + ': ' +
        counts.slice(0, COUNTS_SHOWN).map(([key, count]) => key + ' ' + count).join(', ') +
        (counts.length > COUNTS_SHOWN ? ', \u2026' : '');
    }

    tallied() {
      let total = 0;
      for (const count of this.tally.values()) total += count;
      return total;
    }

    // The text up to now behind the link, as the click follows it.
    makeLink() {
      if (!this.chunks.length && !this.done) return;
      if (this.link.href.startsWith('blob:')) URL.revokeObjectURL(this.link.href);
      this.link.href = URL.createObjectURL(new Blob(this.chunks, {type: 'text/plain'}));
    }
  }

  // The panel of PLAYER's inspector; null before its first open.
  function panelElement(player) {
    return player.element.querySelector('.inspector-panel[data-panel="trace"]');
  }

  // The panel a run of PLAYER streams its trace to: null while it is not shown.
  function panelFor(player) {
    const element = panelElement(player);
    return element && isShown(element) ? panelOf(element, player) : null;
  }

  function panelOf(element, player) {
    if (!element.vgalabTrace) element.vgalabTrace = new TracePanel(element, player.plan.program);
    return element.vgalabTrace;
  }

  // PLAYER's inspector has opened: its panel says what it will show.
  function opened(player) {
    const element = panelElement(player);
    if (!element) return;
    const panel = panelOf(element, player);
    if (player.running && player.run.trace === null && !panel.chunks.length) {
      panel.clear('This run keeps no trace: Run again with the inspector open.');
    }
  }

  vgalab.trace = {panelFor, opened};
})(window.vgalab);
