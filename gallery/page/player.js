// A section's player: its monitor, buttons, file button and status line, and
// the run it plays (run.js), with the keys typed on it or its run's key script;
// its time controls are time.js's.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const MIB = 1024 * 1024;

  function mebibytes(bytes) {
    return (bytes % MIB === 0 ? String(bytes / MIB) : (bytes / MIB).toFixed(1)) + ' MiB';
  }

  // What a dropped or chosen file may be called in the run's folder.
  function plainName(name) {
    const base = name.replace(/^.*[\\/]/, '').replace(/[^A-Za-z0-9._-]/g, '_');
    return base && base !== '.' && base !== '..' ? base : 'picture.bmp';
  }

  // A BMP's first two bytes; a file without them is imported into the program's form.
  function isBmp(bytes) {
    return bytes.length >= 2 && bytes[0] === 0x42 && bytes[1] === 0x4d;
  }

  // The importer's script beside this one, loaded at the first import: the
  // page's first paint does not wait for it, nor for its module.
  function importer() {
    return vgalab.module.loadScript('import_picture.js').then(() => vgalab.importPicture);
  }

  // Ctrl+] takes the focus out of a player, Ctrl+Shift+] back before it: the
  // PC has no key for it, so no program misses it, and Tab stays the program's.
  function isLeaveKey(event) {
    return event.code === 'BracketRight' && event.ctrlKey && !event.altKey && !event.metaKey;
  }

  // A focused control of the player takes its own keys: Tab and Shift+Tab
  // move on from it (so the keyboard reaches Pause or Inspect while a program
  // runs), Enter or Space presses a button or opens a panel, the Speed list
  // takes them all; the player's other keys still go to the program, and on
  // the picture itself every key does (the caps have their own rule).
  function isControlsKey(event, element) {
    const control = event.target;
    if (control === element || control.matches('.caps input')) return false;
    if (event.key === 'Tab' || control.tagName === 'SELECT') return true;
    return (event.key === 'Enter' || event.key === ' ') && control.matches('button, summary, a[href], input');
  }

  const FOCUSABLE = 'a[href], button, input, select, textarea, summary, [tabindex]';

  // Focuses what a Tab would reach after ELEMENT and all it holds, or before it when BACKWARDS.
  function focusBeside(element, backwards) {
    const outside = Array.from(document.querySelectorAll(FOCUSABLE)).filter((other) =>
      !element.contains(other) && other.tabIndex >= 0 && !other.disabled && other.getClientRects().length > 0);
    const after = (other) => (element.compareDocumentPosition(other) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    const target = backwards ? outside.filter((other) => !after(other)).pop() : outside.find(after);
    if (target) {
      target.focus();
    } else {
      document.activeElement.blur();
    }
  }

  class Player {
    constructor(element) {
      this.element = element;
      const data = element.dataset;
      this.plan = {
        program: data.program,
        args: data.args ? data.args.split('\n') : [],
        picture: data.picture || '',
        pictureAs: data.pictureAs || '',  // "argument", "file" (ICE2.BMP) or none
        form: data.form || '',  // the importer's form of the file the program reads
        adapter: data.adapter || '',
        seed: data.seed || '',
        keys: data.keys || '',
        usage: data.usage || '',
        sample: data.sample || '-',
      };
      this.canvas = element.querySelector('canvas');
      this.context = null;  // made at the first picture: fifty players need not each hold one
      this.console = element.querySelector('.console');
      this.status = element.querySelector('.status');
      this.playButton = element.querySelector('.play');
      this.scriptButton = element.querySelector('.script');
      this.stopButton = element.querySelector('.stop');
      this.fileInput = element.querySelector('input[type=file]');
      this.pictureNote = element.querySelector('.picture-note');
      this.otherWay = null;  // what the note's button does: the picture taken the other way
      this.pictureTurn = 0;  // the latest picture given: an import that ends later is dropped
      this.run = null;  // the run playing, or the one that ended last
      this.ownPicture = null;
      // The page states it beside the file button.
      this.maxPictureBytes = Number(data.maxPictureBytes) || 0;
      this.keyDelayMs = null;  // null: the window's pace, which the module gives
      this.slowdown = 1;  // the program's time at 1/slowdown of the wall's: 1, 4 or 16
      this.time = null;

      // The keys go to the player, not to the button that started it (Space or Enter would press it again).
      this.playButton.addEventListener('click', () => {
        element.focus();
        this.start({});
      });
      this.scriptButton.addEventListener('click', () => {
        element.focus();
        this.typeScript(this.plan.keys);
      });
      this.stopButton.addEventListener('click', () => this.stop('stopped'));
      element.addEventListener('keydown', (event) => {
        if (isLeaveKey(event)) {
          event.preventDefault();
          focusBeside(element, event.shiftKey);
        } else if (this.running && this.run.instance && !isControlsKey(event, element)) {
          this.run.onKey(event);
        }
      });
      // The keys go where the picture went: to the player, not to its file button (Space would open it again).
      if (this.fileInput) {
        this.fileInput.addEventListener('change', () => {
          element.focus();
          if (this.fileInput.files.length) this.takePicture(this.fileInput.files[0]);
        });
      }
      if (this.pictureNote) {
        this.pictureNote.querySelector('.other-way').addEventListener('click', () => {
          element.focus();
          if (this.otherWay) this.otherWay();
        });
      }
      // Taken always, so that a file dropped here never opens in place of the
      // page; lit only where the program takes a picture (elsewhere the drop says it takes none).
      element.addEventListener('dragover', (event) => {
        event.preventDefault();
        if (this.plan.pictureAs) element.classList.add('dropping');
      });
      element.addEventListener('dragleave', () => element.classList.remove('dropping'));
      element.addEventListener('drop', (event) => {
        event.preventDefault();
        element.classList.remove('dropping');
        element.focus();
        if (event.dataTransfer.files.length) this.takePicture(event.dataTransfer.files[0]);
      });
      // The player the keys go to, marked: focus on it or on one of its buttons.
      element.addEventListener('focusin', () => element.setAttribute('data-focused', ''));
      element.addEventListener('focusout', (event) => {
        if (!element.contains(event.relatedTarget)) element.removeAttribute('data-focused');
      });
      this.caps = new vgalab.KeyCaps(this);
      // The Trace and Source panels' scripts come when needed: the first paint waits for neither.
      this.inspector = new vgalab.Inspector(this);
      element.addEventListener('toggle', (event) => {
        const panel = event.target;
        if (!panel.matches('details.source[open]')) return;
        vgalab.module.loadScript('source.js').then(() => vgalab.source.show(panel), () => {
          panel.querySelector('.source-text').textContent = 'source.js could not be loaded';
        });
      }, true);
      this.showButtons();
    }

    get running() {
      return this.run !== null && this.run.live;
    }

    // Starts the program afresh; options.script types a key script at once.
    start(options) {
      this.stop(null);
      this.run = new vgalab.Run(this, this.plan, this.ownPicture, this.keyDelayMs, this.slowdown,
                                vgalab.trace ? vgalab.trace.panelFor(this) : null);
      this.console.textContent = '';
      this.element.removeAttribute('data-exit-code');
      this.element.removeAttribute('data-activity');
      this.element.dataset.state = 'running';
      this.setStatus('starting');
      this.showButtons();
      this.run.start(options.script === undefined ? null : options.script);
    }

    // Ends the run at once.
    stop(why) {
      if (!this.running) return;
      this.run.drop();
      this.run = null;
      this.element.removeAttribute('data-activity');
      if (why) {
        this.element.dataset.state = why;
        this.setStatus(why);
      }
      this.showButtons();
    }

    typeScript(script) {
      if (!this.running || !this.run.instance) {
        this.start({script: script});
        return;
      }
      this.run.typeScript(script);
    }

    // A file too big is refused before a byte of it is read: the tab would hold it whole, twice.
    // A BMP runs as it is, with its import offered; any other file is
    // imported into the program's form, with its bytes as they are offered.
    takePicture(file) {
      if (!this.plan.pictureAs) {
        this.setStatus(this.plan.program + ' takes no picture');
        return;
      }
      const turn = ++this.pictureTurn;
      if (!this.maxPictureBytes || file.size > this.maxPictureBytes) {
        this.refuse(plainName(file.name) + ' is ' + mebibytes(file.size) + ': a picture here may be up to ' +
                    mebibytes(this.maxPictureBytes) + '.');
        this.showNote('', null, null);
        return;
      }
      file.arrayBuffer().then((buffer) => {
        if (turn !== this.pictureTurn) return;
        const bytes = new Uint8Array(buffer);
        if (isBmp(bytes)) {
          this.runAsItIs(file, bytes);
        } else {
          this.runImported(file, bytes);
        }
      });
    }

    runAsItIs(file, bytes) {
      ++this.pictureTurn;
      const name = plainName(file.name);
      this.ownPicture = {name, bytes};
      this.start({});
      this.showNote(name + ': its bytes as they are, as ' + this.plan.program + ' itself reads them.',
                    this.plan.form ? 'Import it as ' + this.plan.form : null,
                    () => this.runImported(file, bytes));
    }

    // The picture as vgalab-import --form FORM makes it, at the form's defaults.
    runImported(file, bytes) {
      const turn = ++this.pictureTurn;
      const asItIs = () => this.runAsItIs(file, bytes);
      // Refused, with the file's bytes as they are offered in its place.
      const refused = (why) => {
        this.refuse(why);
        this.showNote('', 'Run its bytes as they are', asItIs);
      };
      if (!this.plan.form) {
        refused(this.plan.program + ' reads a BMP only; ' + plainName(file.name) + ' is none.');
        return;
      }
      this.stop(null);
      this.setStatus('importing ' + plainName(file.name) + ' as ' + this.plan.form);
      importer()
        .then((importPicture) => importPicture(file, this.plan.form))
        .then((imported) => {
          if (turn !== this.pictureTurn) return;
          if (!imported.bytes) {
            refused('not imported: ' + imported.account);
            return;
          }
          this.ownPicture = {name: plainName(file.name).replace(/\.[^.]*$/, '') + '.bmp', bytes: imported.bytes};
          this.start({});
          this.showNote(imported.account, 'Run its bytes as they are', asItIs);
        })
        .catch((error) => {
          if (turn !== this.pictureTurn) return;
          refused('not imported: ' + error.message);
        });
    }

    refuse(why) {
      this.stop(null);
      this.element.dataset.state = 'refused';
      this.setStatus(why);
      this.showButtons();
    }

    // What was done with the visitor's picture, and the button that takes it the other way (LABEL null: none).
    showNote(text, label, otherWay) {
      if (!this.pictureNote) return;
      this.pictureNote.querySelector('.account').textContent = text;
      const button = this.pictureNote.querySelector('.other-way');
      button.textContent = label || '';
      button.hidden = !label;
      this.otherWay = label ? otherWay : null;
      this.pictureNote.hidden = !text && !label;
    }

    // ---- From the run ----

    // STATE: "ended", or "failed" when the module could not go on.
    ended(code, meaning, shownAny, state) {
      this.endedMs = performance.now();
      this.element.removeAttribute('data-activity');
      this.element.dataset.exitCode = String(code);
      this.element.dataset.state = state;
      this.setStatus('ended with exit code ' + code + (meaning ? ': ' + meaning : ''));
      // The last picture stays; a run that showed none leaves its text.
      this.showScreen(shownAny ? 'canvas' : 'console');
      this.showButtons();
    }

    failedToStart(reason) {
      this.element.dataset.state = 'failed';
      this.setStatus('the module cannot start here: ' + reason);
      this.showScreen('console');
      this.showButtons();
    }

    showPicture(rgba, width, height) {
      if (this.canvas.width !== width || this.canvas.height !== height) {
        this.canvas.width = width;
        this.canvas.height = height;
      }
      if (!this.context) this.context = this.canvas.getContext('2d');
      this.context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      this.showScreen('canvas');
      // The machine as it made this picture, a mode set's among them: a program
      // that draws without giving the page a turn changes its registers between two.
      if (this.inspector.isOpen) this.inspector.update();
    }

    showText(text) {
      if (this.console.textContent !== text) this.console.textContent = text;
    }

    showScreen(which) {
      this.canvas.hidden = which !== 'canvas';
      this.console.hidden = which !== 'console';
      const poster = this.element.querySelector('.poster');
      if (poster) poster.hidden = true;
    }

    setStatus(text) {
      this.status.textContent = text;
    }

    // ACTIVITY: "waiting" while the program waits for a key, "working" between.
    showActivity(activity, text) {
      this.element.dataset.activity = activity;
      this.setStatus(text);
    }

    showButtons() {
      this.playButton.textContent = this.element.dataset.state ? 'Run again' : 'Play';
      this.stopButton.disabled = !this.running;
      this.showTime();
    }

    // The time controls (time.js, which comes with the module) as the run stands.
    showTime() {
      if (!this.time && vgalab.TimeControls) this.time = new vgalab.TimeControls(this);
      if (this.time) this.time.show();
    }
  }

  vgalab.Player = Player;
})(window.vgalab);
