// A player's inspector: the machine's state record (platform/state.h), as
// the module gives it (vgalab_state, player.cpp), in words and pictures
// beside the monitor: the mode, the DAC, the registers and the memory, and
// the run's trace (inspector_trace.js). Read at each animation frame and at
// each picture the monitor is given while open and the run has an instance,
// and only then: closed, it costs the run nothing. Its markup is the page's one copy (index.html), cloned at the
// first open.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  // A register's mark stays this long after it changed: a refresh is too short to see.
  const CHANGED_MS = 1000;
  const KB = 1024;

  function hex(value, digits) {
    return value.toString(16).toUpperCase().padStart(digits, '0') + 'h';
  }

  // The monitor's colour of a 6-bit component, as the native shot's palette has it (scanout.h).
  function dac6To8(v) {
    return (v << 2) | (v >> 4);
  }

  function kilobytes(bytes) {
    return bytes % KB === 0 ? bytes / KB + ' KB' : bytes + ' bytes';
  }

  function on(value, bit) {
    return (value >> bit) & 1 ? 'on' : 'off';
  }

  const MEMORY_MAPS = ['A000h, 128 KB', 'A000h, 64 KB', 'B000h, 32 KB', 'B800h, 32 KB'];

  // The registers the record holds: where each is, and its bit fields in words.
  const REGISTERS = [
    {key: 'seq_map_mask', unit: 'Sequencer', name: 'map mask', index: '02h', fields: (v) => [
      ['planes written', [0, 1, 2, 3].filter((p) => (v >> p) & 1).join(' ') || 'none']]},
    {key: 'seq_memory_mode', unit: 'Sequencer', name: 'memory mode', index: '04h', fields: (v) => [
      ['extended memory', on(v, 1)], ['odd/even', (v >> 2) & 1 ? 'off' : 'on'], ['chain-4', on(v, 3)]]},
    {key: 'gc_read_map', unit: 'Graphics', name: 'read map select', index: '04h', fields: (v) => [
      ['plane read', String(v & 3)]]},
    {key: 'gc_mode', unit: 'Graphics', name: 'graphics mode', index: '05h', fields: (v) => [
      ['write mode', String(v & 3)], ['read mode', String((v >> 3) & 1)], ['host odd/even', on(v, 4)],
      ['interleaved shift', on(v, 5)], ['256-colour shift', on(v, 6)]]},
    {key: 'gc_miscellaneous', unit: 'Graphics', name: 'miscellaneous', index: '06h', fields: (v) => [
      ['graphics', on(v, 0)], ['chain odd/even', on(v, 1)], ['memory map', MEMORY_MAPS[(v >> 2) & 3]]]},
    {key: 'gc_bit_mask', unit: 'Graphics', name: 'bit mask', index: '08h', fields: (v) => [
      ['bits from the CPU', v.toString(2).padStart(8, '0')]]},
    {key: 'crtc_offset', unit: 'CRTC', name: 'offset', index: '13h', fields: (v) => [
      ['line to line', v + ' words, ' + 2 * v + ' counter steps']]},
    {key: 'crtc_max_scan_line', unit: 'CRTC', name: 'maximum scan line', index: '09h', fields: (v) => [
      ['scan lines a row', String((v & 31) + 1)], ['vertical blank bit 9', on(v, 5)],
      ['line compare bit 9', on(v, 6)], ['double scan', on(v, 7)]]},
    {key: 'crtc_start_address', unit: 'CRTC', name: 'start address', index: '0Ch/0Dh', digits: 4, fields: (v) => [
      ['first counter value', String(v)]]},
    {key: 'crtc_underline', unit: 'CRTC', name: 'underline location', index: '14h', fields: (v) => [
      ['underline', 'scan line ' + (v & 31)], ['count by 4', on(v, 5)], ['double-word addressing', on(v, 6)]]},
    {key: 'crtc_mode_control', unit: 'CRTC', name: 'mode control', index: '17h', fields: (v) => [
      ['row scan 0 to address bit 13', (v & 1) ? 'off' : 'on'], ['row scan 1 to address bit 14', (v & 2) ? 'off' : 'on'],
      ['lines counted by 2', on(v, 2)], ['count by 2', on(v, 3)], ['word wrap', 'bit ' + ((v & 32) ? 15 : 13)],
      ['addressing', (v & 64) ? 'byte' : 'word'], ['sync', on(v, 7)]]},
    {key: 'attr_mode_control', unit: 'Attribute', name: 'mode control', index: '10h', fields: (v) => [
      ['graphics', on(v, 0)], ['monochrome', on(v, 1)], ['line graphics', on(v, 2)], ['blink', on(v, 3)],
      ['panning after line compare', (v & 32) ? 'stopped' : 'on'], ['8-bit colour', on(v, 6)],
      ['colour bits 5-4 from palette', (v & 128) ? 'off' : 'on']]},
  ];

  // The record's mode in words: "VBE 101h, 640 x 480, 8 bits, banked: 64 KB window, 64 KB steps, bank 2".
  function modeWords(mode) {
    const size = mode.width + ' x ' + mode.height;
    const bits = mode.bits_per_pixel + ' bits';
    const window = kilobytes(mode.window_bytes) + ' window, ' + kilobytes(mode.granularity_bytes) + ' steps, bank ' +
                   mode.bank;
    const lines = mode.scan_lines_per_row === 1 ? 'scan-line doubling off' : 'each line shown ' +
                  (mode.scan_lines_per_row === 2 ? 'twice' : mode.scan_lines_per_row + ' times');
    const bios = 'BIOS mode ' + hex(mode.bios_mode, 2);
    switch (mode.kind) {
      case 'text': return bios + ', text, ' + size + ' characters';
      case 'mode13h': return bios + ', ' + size + ', ' + bits + ', mode 13h: chain-4, a byte a pixel, ' + lines;
      case 'unchained':
        return bios + ', ' + size + ', ' + bits + ', unchained: four planes behind the map mask, ' +
               mode.pitch_bytes + ' bytes a line, start address ' + mode.display_start + ', ' + lines;
      case 'banked': return 'VBE ' + hex(mode.vbe_mode, 3) + ', ' + size + ', ' + bits + ', banked: ' + window;
      case 'direct':
        return 'VBE ' + hex(mode.vbe_mode, 3) + ', ' + size + ', ' + bits + ', direct colour, banked: ' + window;
      case 'chipset': return 'chipset mode ' + hex(mode.bios_mode, 2) + ', ' + size + ', ' + bits +
                             ', banked at port 3D8h: ' + window;
      default: return mode.kind;
    }
  }

  // The record's clock comes last (its refresh count and time): the rest
  // changes only as the program acts, the clock at every frame.
  const CLOCK_KEY = ',"refresh_count":';

  // The latest thousand figures.
  function keep(figures, ms) {
    figures.push(ms);
    if (figures.length > 1000) figures.shift();
  }

  class Inspector {
    constructor(player) {
      this.player = player;
      this.element = null;  // made at the first open
      this.button = player.element.querySelector('.inspect');
      this.isOpen = false;
      this.frameDue = false;
      this.shownText = '';  // the record last shown, as the module wrote it
      this.shownMachine = '';  // the same without its clock
      this.state = null;
      this.changedMs = {};  // each register's latest change
      this.pointed = null;  // the DAC entry pointed at or tapped
      // What each update cost, the read of the record alone and the whole, for the benchmark.
      this.readMs = [];
      this.updateMs = [];
      if (!this.button) return;
      this.button.addEventListener('click', () => (this.isOpen ? this.close() : this.open()));
    }

    // Resolves once the Trace panel can take the next run's trace.
    open() {
      if (!this.button || !document.getElementById('player-inspector')) return Promise.resolve();
      if (!this.isOpen) {
        if (!this.element) this.build();
        this.isOpen = true;
        this.element.hidden = false;
        this.player.element.setAttribute('data-inspecting', '');
        this.button.setAttribute('aria-pressed', 'true');
        this.shownText = '';
        this.shownMachine = '';
        this.requestFrame();
      }
      return vgalab.module.loadScript('inspector_trace.js').then(() => vgalab.trace.opened(this.player));
    }

    close() {
      if (!this.isOpen) return;
      this.isOpen = false;
      this.element.hidden = true;
      this.player.element.removeAttribute('data-inspecting');
      this.button.setAttribute('aria-pressed', 'false');
    }

    build() {
      this.player.element.append(document.getElementById('player-inspector').content.cloneNode(true));
      this.element = this.player.element.lastElementChild;
      const grid = this.element.querySelector('.swatches');
      for (let i = 0; i < 256; ++i) {
        const swatch = document.createElement('div');
        swatch.className = 'swatch';
        swatch.dataset.entry = String(i);
        grid.appendChild(swatch);
      }
      this.swatches = Array.from(grid.children);
      const point = (event) => {
        const entry = event.target.dataset && event.target.dataset.entry;
        if (entry === undefined) return;
        this.pointed = Number(entry);
        this.showEntry();
      };
      grid.addEventListener('pointermove', point);
      grid.addEventListener('pointerdown', point);
      const body = this.element.querySelector('.registers tbody');
      this.rows = REGISTERS.map((register) => {
        const row = document.createElement('tr');
        row.dataset.register = register.key;
        row.innerHTML = '<th scope="row"></th><td class="value"></td><td class="fields"></td>';
        row.cells[0].textContent = register.unit + ' ' + register.index + ' ' + register.name;
        body.appendChild(row);
        return row;
      });
      this.planes = Array.from(this.element.querySelectorAll('.planes canvas'));
    }

    // Frames while there is a run to read or a mark to let go; a run asks
    // again when it gets its instance (run.js): an idle page asks for none.
    requestFrame() {
      if (this.frameDue) return;
      this.frameDue = true;
      requestAnimationFrame(() => {
        this.frameDue = false;
        if (!this.isOpen) return;
        this.update();
        // A program waiting for a key, or one ended, changes nothing: the marks go by the wall's time.
        const now = performance.now();
        if (this.state) this.showMarks(now);
        const run = this.player.run;
        if ((run && run.live && run.instance) || this.marksShown(now)) this.requestFrame();
      });
    }

    marksShown(now) {
      return Object.values(this.changedMs).some((ms) => now - ms < CHANGED_MS);
    }

    // The record read again; the panels drawn when it changed.
    update() {
      const run = this.player.run;
      const instance = run && run.instance;
      if (!instance) return;
      const started = performance.now();
      const text = instance.UTF8ToString(instance._vgalab_state());
      if (text === this.shownText || text === 'null') return;
      this.shownText = text;
      const machine = text.slice(0, text.lastIndexOf(CLOCK_KEY));
      if (machine === this.shownMachine) {
        // Only the clock went on: a program waiting for a key, or one between its port accesses.
        const clock = JSON.parse('{' + text.slice(machine.length + 1));
        this.state.refresh_count = clock.refresh_count;
        this.state.time_us = clock.time_us;
        this.showClock();
        return;
      }
      this.shownMachine = machine;
      this.state = JSON.parse(text);
      const read = performance.now();
      const colours = this.showDac();
      this.showMode();
      this.showClock();
      this.showRegisters();
      this.showMemory(instance, colours);
      keep(this.readMs, read - started);
      keep(this.updateMs, performance.now() - started);
    }

    // Whether the panels show the machine as it is now, its clock apart (which goes on between frames).
    showsNow() {
      const instance = this.player.run && this.player.run.instance;
      if (!instance || !this.isOpen) return false;
      const text = instance.UTF8ToString(instance._vgalab_state());
      return text.slice(0, text.lastIndexOf(CLOCK_KEY)) === this.shownMachine;
    }

    showMode() {
      this.element.querySelector('.mode-words').textContent = modeWords(this.state.mode);
    }

    showClock() {
      const state = this.state;
      this.element.querySelector('.clock').textContent = 'adapter ' + state.mode.adapter + '; refresh ' +
        state.refresh_count + ', at ' + (state.time_us / 1e6).toFixed(3) + ' s of the program\u2019s clock';
    }

    // The swatches; the palette as the canvas takes it, a word an entry (red lowest).
    showDac() {
      const dac = this.state.dac;
      const written = new Set(dac.written);
      const colours = new Uint32Array(256);
      dac.entries.forEach(([r, g, b], i) => {
        const colour = 'rgb(' + dac6To8(r) + ', ' + dac6To8(g) + ', ' + dac6To8(b) + ')';
        const swatch = this.swatches[i];
        if (swatch.style.backgroundColor !== colour) swatch.style.backgroundColor = colour;
        swatch.classList.toggle('written', written.has(i));
        colours[i] = (dac6To8(r) | dac6To8(g) << 8 | dac6To8(b) << 16 | 255 << 24) >>> 0;
      });
      this.showEntry();
      return colours;
    }

    showEntry() {
      const line = this.element.querySelector('.entry');
      if (this.pointed === null || !this.state) return;
      const i = this.pointed;
      const [r, g, b] = this.state.dac.entries[i];
      line.textContent = 'entry ' + i + ' (' + hex(i, 2) + '): R ' + r + ', G ' + g + ', B ' + b + ' of 63' +
        (this.state.dac.written.includes(i) ? '; written since the last refresh' : '') +
        '; pixel mask ' + hex(this.state.dac.mask, 2);
    }

    showRegisters() {
      const now = performance.now();
      const registers = this.state.registers;
      REGISTERS.forEach((register, k) => {
        const value = registers[register.key];
        const row = this.rows[k];
        const shown = hex(value, register.digits || 2);
        if (row.cells[1].textContent !== shown) {
          if (row.cells[1].textContent !== '') this.changedMs[register.key] = now;
          row.cells[1].textContent = shown;
          row.cells[2].textContent = register.fields(value).map(([name, said]) => name + ': ' + said).join('; ');
        }
      });
      this.showMarks(now);
    }

    showMarks(now) {
      REGISTERS.forEach((register, k) => {
        this.rows[k].classList.toggle('changed', now - (this.changedMs[register.key] || -Infinity) < CHANGED_MS);
      });
    }

    showMemory(instance, colours) {
      const mode = this.state.mode;
      const planar = mode.kind === 'mode13h' || mode.kind === 'unchained';
      const banked = mode.kind === 'banked' || mode.kind === 'direct' || mode.kind === 'chipset';
      this.element.querySelector('.planes').hidden = !planar;
      this.element.querySelector('.window-view').hidden = !banked;
      const words = this.element.querySelector('.memory-words');
      if (planar) {
        this.showPlanes(instance, colours);
        words.textContent = 'The four planes, each byte a pixel in the order the CRTC shows them: plane p holds the ' +
                            'pixels x = 4i + p.';
      } else if (banked) {
        words.textContent = this.showWindow();
      } else {
        words.textContent = 'Text: the characters and attributes in planes 0 and 1.';
      }
    }

    showPlanes(instance, colours) {
      const mode = this.state.mode;
      const at = instance._vgalab_state_planes();
      const width = mode.width / 4, height = mode.height;
      if (!at || width < 1 || height < 1) return;
      const bytes = width * height;
      const planes = instance.HEAPU8.subarray(at, at + 4 * bytes);
      if (!this.planeImage || this.planeImage.width !== width || this.planeImage.height !== height) {
        this.planeImage = new ImageData(width, height);
      }
      const image = this.planeImage;
      const out = new Uint32Array(image.data.buffer);
      this.planes.forEach((canvas, p) => {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        const plane = planes.subarray(p * bytes, (p + 1) * bytes);
        for (let i = 0; i < bytes; ++i) out[i] = colours[plane[i]];
        canvas.getContext('2d').putImageData(image, 0, 0);
      });
    }

    // The picture with the part of it the window lies over marked; its words.
    showWindow() {
      const mode = this.state.mode;
      const canvas = this.element.querySelector('.window-map');
      const monitor = this.player.canvas;
      const width = mode.width, height = mode.height;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const context = canvas.getContext('2d');
      context.clearRect(0, 0, width, height);
      if (monitor.width === width && monitor.height === height) context.drawImage(monitor, 0, 0);
      const pixelBytes = Math.ceil(mode.bits_per_pixel / 8);
      const first = mode.window_base_bytes, last = first + mode.window_bytes - 1;
      const firstRow = Math.floor(first / mode.pitch_bytes), lastRow = Math.floor(last / mode.pitch_bytes);
      const firstX = Math.floor((first % mode.pitch_bytes) / pixelBytes);
      const lastX = Math.floor((last % mode.pitch_bytes) / pixelBytes);
      context.fillStyle = 'rgba(255, 204, 102, 0.45)';
      if (firstRow === lastRow) {
        context.fillRect(firstX, firstRow, lastX - firstX + 1, 1);
      } else {
        context.fillRect(firstX, firstRow, width - firstX, 1);
        context.fillRect(0, firstRow + 1, width, lastRow - firstRow - 1);
        context.fillRect(0, lastRow, lastX + 1, 1);
      }
      context.strokeStyle = '#fc6';
      context.strokeRect(0.5, firstRow + 0.5, width - 1, lastRow - firstRow);
      const shown = Math.min(lastRow, height - 1);
      return 'The window at ' + kilobytes(first) + ' of video memory: ' +
             (firstRow >= height ? 'below the picture' : 'lines ' + firstRow + ' to ' + shown + ' of ' + height) + '.';
    }
  }

  vgalab.Inspector = Inspector;
  vgalab.inspectorModeWords = modeWords;
})(window.vgalab);
