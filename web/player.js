// The players of the demo page: each section's program runs here, live, on
// the WebAssembly build of the platform (vgalab.js, player.cpp), with the keys
// typed on the player or its run's key script.
//
// The page needs nothing from outside: the module's bytes (VGALAB_WASM) and
// the samples (VGALAB_SAMPLES) come in scripts beside it, so file:// works;
// the samples' script comes after this one in the page's head.
// The module is compiled once; each run gets an instance of its own.
(function () {
  'use strict';

  // Scripted keys go at the pace of the window's.
  const KEY_DELAY_MS = 250;
  // The PC's keyboard buffer: more keys typed ahead are lost.
  const KEY_BUFFER = 15;
  // Where a run's files are: its folder, and the name the viewers open.
  const FOLDER = '/vgalab';
  const PICTURE_NAME = 'ICE2.BMP';
  // A key as player.cpp takes it: kind << 8 | code (KeyEvent::Kind: Char 0, Extended 1, Break 2).
  const CHAR_KEY = 0;
  // A bad setting's exit code, as the native runs end with it (platform/machine.h).
  const BAD_SETTING_EXIT = 64;
  const MIB = 1024 * 1024;

  // Keys by the names of the key scripts.
  const NAMED_KEYS = {
    Escape: 'Esc', Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab', ' ': 'Space',
    ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
    Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
    Cancel: 'Ctrl+Break',
  };

  function keyName(event) {
    if (event.ctrlKey && (event.key === 'c' || event.key === 'C' || event.key === 'Pause' || event.key === 'Cancel')) {
      return 'Ctrl+Break';
    }
    if (event.altKey && /^(Key[A-Z]|Digit[0-9])$/.test(event.code)) return 'Alt+' + event.code.slice(-1);
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    if (/^F([1-9]|10)$/.test(event.key)) return event.key;
    if (NAMED_KEYS[event.key]) return NAMED_KEYS[event.key];
    if (event.key.length === 1 && event.key.charCodeAt(0) < 128) return event.key;
    return null;
  }

  // The browser's own base64 decoder where it has one: ten times faster than
  // a loop over atob's characters (10 ms for the module).
  function decodeBase64(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const chars = atob(text);
    const bytes = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; ++i) bytes[i] = chars.charCodeAt(i);
    return bytes;
  }

  let compiled = null;
  function compiledModule() {
    if (!compiled) compiled = WebAssembly.compile(decodeBase64(window.VGALAB_WASM));
    return compiled;
  }

  // A fresh instance of the module for PLAYER, its console to PUT_CHAR.
  function newInstance(player, putChar) {
    return compiledModule().then((module) => VgalabModule({
      player: player,
      instantiateWasm: function (imports, done) {
        WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
        return {};
      },
      preRun: [function (instance) {
        const put = (c) => { if (c !== null) putChar(c); };
        instance.FS.init(() => null, put, put);
      }],
    }));
  }

  function sampleBytes(path) {
    return decodeBase64(window.VGALAB_SAMPLES[path]);
  }

  // The page's turn, then the program's: a message comes back before any
  // timer would, and the animation clock still gets its frames in between.
  const turns = [];
  const channel = new MessageChannel();
  channel.port1.onmessage = function () {
    const next = turns.shift();
    if (next) next();
  };
  function afterPageTurn(resume) {
    turns.push(resume);
    channel.port2.postMessage(0);
  }

  function mebibytes(bytes) {
    return (bytes % MIB === 0 ? String(bytes / MIB) : (bytes / MIB).toFixed(1)) + ' MiB';
  }

  // What a dropped or chosen file may be called in the run's folder.
  function plainName(name) {
    const base = name.replace(/^.*[\\/]/, '').replace(/[^A-Za-z0-9._-]/g, '_');
    return base && base !== '.' && base !== '..' ? base : 'picture.bmp';
  }

  // Calls an export with strings, in memory of their own: not on the stack, and
  // not through ccall, which while a program is suspended would take the
  // call for the program's own and answer with a promise.
  function callWithStrings(instance, name, args) {
    const owned = [];
    const values = args.map((arg) => {
      if (typeof arg !== 'string') return arg;
      const size = instance.lengthBytesUTF8(arg) + 1;
      const at = instance._malloc(size);
      instance.stringToUTF8(arg, at, size);
      owned.push(at);
      return at;
    });
    try {
      return instance['_' + name].apply(null, values);
    } finally {
      owned.forEach((at) => instance._free(at));
    }
  }

  class Player {
    constructor(element) {
      this.element = element;
      const data = element.dataset;
      this.run = {
        program: data.program,
        args: data.args ? data.args.split('\n') : [],
        picture: data.picture || '',
        pictureAs: data.pictureAs || '',  // "argument", "file" (ICE2.BMP) or none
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
      this.generation = 0;
      this.running = false;
      this.ownPicture = null;
      // The page states it beside the file button (launcher/live_page.cpp).
      this.maxPictureBytes = Number(data.maxPictureBytes) || 0;
      this.keyDelayMs = KEY_DELAY_MS;

      // The keys go to the player, not to the button that started it (Space or Enter would press it again).
      this.playButton.addEventListener('click', () => {
        element.focus();
        this.start({});
      });
      this.scriptButton.addEventListener('click', () => {
        element.focus();
        this.typeScript(this.run.keys);
      });
      this.stopButton.addEventListener('click', () => this.stop('stopped'));
      element.addEventListener('keydown', (event) => this.onKey(event));
      if (this.fileInput) {
        this.fileInput.addEventListener('change', () => {
          if (this.fileInput.files.length) this.takePicture(this.fileInput.files[0]);
        });
      }
      element.addEventListener('dragover', (event) => {
        event.preventDefault();
        element.classList.add('dropping');
      });
      element.addEventListener('dragleave', () => element.classList.remove('dropping'));
      element.addEventListener('drop', (event) => {
        event.preventDefault();
        element.classList.remove('dropping');
        if (event.dataTransfer.files.length) this.takePicture(event.dataTransfer.files[0]);
      });
      this.showButtons();
    }

    // ---- A run ----

    // Starts the program afresh; options.script types a key script at once.
    start(options) {
      this.stop(null);
      const generation = ++this.generation;
      this.running = true;
      this.typed = [];
      this.script = [];
      this.scriptNext = 0;
      this.scriptTimer = null;
      this.wake = null;
      this.lastKeyMs = performance.now();
      this.text = '';
      this.escape = null;
      this.shownAny = false;
      this.console.textContent = '';
      this.element.removeAttribute('data-exit-code');
      this.element.dataset.state = 'running';
      this.setStatus('starting');
      this.showButtons();
      const player = this;
      newInstance(player, (c) => player.putChar(c))
        .then((instance) => {
          if (generation !== this.generation) return null;
          this.instance = instance;
          const hasScript = options.script !== undefined && options.script !== null;
          const script = hasScript ? this.parseKeys(options.script) : null;
          if (script && script.error) {
            // As a native run with a bad key script: the message, then the end with its exit code.
            this.text = 'vgalab: keys: ' + script.error + '\n';
            this.ended(BAD_SETTING_EXIT);
            return null;
          }
          const args = this.prepareFiles(instance);
          if (script) this.typeKeys(script.keys);
          this.setStatus('running' + (this.ownPicture ? ' on ' + this.ownPicture.name : ''));
          requestAnimationFrame(() => this.frame(generation));
          return instance.ccall('vgalab_run', 'number', ['string', 'string', 'string', 'string'],
                                [this.run.program, args.join('\n'), this.run.adapter, this.run.seed], {async: true});
        })
        .then((code) => {
          if (code !== null && generation === this.generation) this.ended(code);
        });
    }

    // The run's files in its own folder; the arguments the program gets.
    prepareFiles(instance) {
      const fs = instance.FS;
      fs.mkdir(FOLDER);
      fs.chdir(FOLDER);
      const args = this.run.args.slice();
      const write = (path, bytes) => {
        const parts = path.split('/');
        for (let i = 1; i < parts.length; ++i) {
          const dir = parts.slice(0, i).join('/');
          if (dir && !fs.analyzePath(dir).exists) fs.mkdir(dir);
        }
        fs.writeFile(path, bytes);
      };
      if (this.run.pictureAs === 'file') {
        write(PICTURE_NAME, this.ownPicture ? this.ownPicture.bytes : sampleBytes(this.run.picture));
      } else if (this.run.pictureAs === 'argument') {
        if (this.ownPicture) {
          write(this.ownPicture.name, this.ownPicture.bytes);
          args[0] = this.ownPicture.name;
        } else {
          write(this.run.picture, sampleBytes(this.run.picture));
        }
      }
      return args;
    }

    // Ends the run at once: a suspended program is never resumed.
    stop(why) {
      if (!this.running) return;
      ++this.generation;
      this.running = false;
      if (this.scriptTimer) clearTimeout(this.scriptTimer);
      this.scriptTimer = null;
      this.wake = null;
      this.instance = null;
      if (why) {
        this.element.dataset.state = why;
        this.setStatus(why);
      }
      this.showButtons();
    }

    ended(code) {
      const meaning = this.instance.UTF8ToString(callWithStrings(this.instance, 'vgalab_exit_meaning',
        [code, this.run.program, this.run.usage, this.run.sample, this.picturePath(), this.run.adapter]));
      this.running = false;
      this.endedMs = performance.now();
      if (this.scriptTimer) clearTimeout(this.scriptTimer);
      this.instance = null;
      this.flushText();
      this.element.dataset.exitCode = String(code);
      this.element.dataset.state = 'ended';
      this.setStatus('ended with exit code ' + code + (meaning ? ': ' + meaning : ''));
      // The last picture stays; a run that showed none leaves its text.
      this.showScreen(this.shownAny ? 'canvas' : 'console');
      this.showButtons();
    }

    picturePath() {
      if (this.run.pictureAs === 'file') return FOLDER + '/' + PICTURE_NAME;
      if (this.run.pictureAs === 'argument') {
        return FOLDER + '/' + (this.ownPicture ? this.ownPicture.name : this.run.picture);
      }
      return '';
    }

    frame(generation) {
      if (generation !== this.generation || !this.instance) return;
      this.instance._vgalab_present();
      requestAnimationFrame(() => this.frame(generation));
    }

    // A file too big is refused before a byte of it is read: the tab would hold it whole, twice.
    takePicture(file) {
      if (!this.run.pictureAs) {
        this.setStatus(this.run.program + ' takes no picture');
        return;
      }
      if (!this.maxPictureBytes || file.size > this.maxPictureBytes) {
        this.stop(null);
        this.element.dataset.state = 'refused';
        this.setStatus(plainName(file.name) + ' is ' + mebibytes(file.size) + ': a picture here may be up to ' +
                       mebibytes(this.maxPictureBytes) + '.');
        this.showButtons();
        return;
      }
      file.arrayBuffer().then((buffer) => {
        this.ownPicture = {name: plainName(file.name), bytes: new Uint8Array(buffer)};
        this.start({});
      });
    }

    // ---- From player.cpp ----

    show(rgba, width, height) {
      if (width === 0) {
        this.showScreen('console');
        return;
      }
      if (this.canvas.width !== width || this.canvas.height !== height) {
        this.canvas.width = width;
        this.canvas.height = height;
      }
      if (!this.context) this.context = this.canvas.getContext('2d');
      this.context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      if (!this.shownAny && window.vgalabFirstFrameMs === undefined) window.vgalabFirstFrameMs = performance.now();
      this.shownAny = true;
      this.showScreen('canvas');
    }

    waitKey(wakeUp) {
      if (!this.running) return;
      this.flushText();
      this.wake = wakeUp;
      this.deliver();
    }

    yieldTurn(wakeUp) {
      const generation = this.generation;
      afterPageTurn(() => {
        if (generation === this.generation) wakeUp();
      });
    }

    putChar(c) {
      // The console's clearing sequence (ESC [ 2 J) clears the text; others go unseen.
      if (this.escape !== null) {
        this.escape += String.fromCharCode(c);
        if (/[A-Za-z]/.test(String.fromCharCode(c))) {
          if (this.escape === '[2J') this.text = '';
          this.escape = null;
        }
        return;
      }
      if (c === 27) {
        this.escape = '';
        return;
      }
      this.text += String.fromCharCode(c);
      if (!this.textDue) {
        this.textDue = true;
        requestAnimationFrame(() => this.flushText());
      }
    }

    flushText() {
      this.textDue = false;
      if (this.console.textContent !== this.text) this.console.textContent = this.text;
    }

    // ---- Keys ----

    // SCRIPT read by the platform's table: {keys}, each as player.cpp takes it, or {error}.
    parseKeys(script) {
      const count = callWithStrings(this.instance, 'vgalab_parse_keys', [script]);
      if (count < 0) return {error: this.instance.UTF8ToString(this.instance._vgalab_keys_error())};
      const at = this.instance._vgalab_keys() >> 2;
      return {keys: Array.from(this.instance.HEAP32.subarray(at, at + count))};
    }

    typeScript(script) {
      if (!this.running || !this.instance) {
        this.start({script: script});
        return;
      }
      const parsed = this.parseKeys(script);
      if (parsed.error) {
        this.setStatus('keys: ' + parsed.error);
        return;
      }
      this.typeKeys(parsed.keys);
    }

    typeKeys(keys) {
      this.script = keys;
      this.scriptNext = 0;
      this.lastKeyMs = performance.now();
      if (this.scriptTimer) clearTimeout(this.scriptTimer);
      this.scriptTimer = null;
      this.deliver();
    }

    onKey(event) {
      if (!this.running || !this.instance) return;
      const name = keyName(event);
      if (!name) return;
      event.preventDefault();
      let key;
      if (name.length === 1) {
        key = (CHAR_KEY << 8) | name.charCodeAt(0);
      } else {
        const parsed = this.parseKeys(name);
        if (parsed.error || parsed.keys.length !== 1) return;
        key = parsed.keys[0];
      }
      if (this.typed.length < KEY_BUFFER) this.typed.push(key);
      this.deliver();
    }

    // The next key to a waiting program: a typed one at once, the script's
    // at its pace, each one delay after the key before.
    deliver() {
      if (!this.wake) return;
      if (this.typed.length) {
        this.resume(this.typed.shift());
        return;
      }
      if (this.scriptNext >= this.script.length || this.scriptTimer) return;
      const due = Math.max(0, this.lastKeyMs + this.keyDelayMs - performance.now());
      this.scriptTimer = setTimeout(() => {
        this.scriptTimer = null;
        if (this.wake && this.scriptNext < this.script.length) this.resume(this.script[this.scriptNext++]);
      }, due);
    }

    resume(key) {
      const wakeUp = this.wake;
      this.wake = null;
      if (this.scriptTimer) clearTimeout(this.scriptTimer);
      this.scriptTimer = null;
      this.lastKeyMs = performance.now();
      this.updateScriptStatus();
      wakeUp(key);
    }

    updateScriptStatus() {
      if (!this.script.length) return;
      const left = this.script.length - this.scriptNext;
      this.setStatus(left > 0 ? 'typing the keys: ' + left + ' to go' : 'the keys are typed; your keys now');
    }

    // ---- The page ----

    showScreen(which) {
      this.canvas.hidden = which !== 'canvas';
      this.console.hidden = which !== 'console';
      const poster = this.element.querySelector('.poster');
      if (poster) poster.hidden = true;
    }

    setStatus(text) {
      this.status.textContent = text;
    }

    showButtons() {
      this.playButton.textContent = this.element.dataset.state ? 'Run again' : 'Play';
      this.stopButton.disabled = !this.running;
    }
  }

  // index.html?run=N starts run N with its key script, &keys=SCRIPT with another.
  const link = new URLSearchParams(window.location.search);
  let linked = null;

  function startLinked(element) {
    linked = new Player(element);
    if (link.has('delay') && /^[0-9]+$/.test(link.get('delay'))) linked.keyDelayMs = Number(link.get('delay'));
    // It takes the keyboard once the page is read (setUp): focus lays the page
    // out, which with its fonts held the module's instantiation up 100 ms.
    linked.start({script: link.has('keys') ? link.get('keys') : linked.run.keys});
  }

  // The linked player starts as soon as its element has been read whole (its
  // status line is its last part), while the rest of the page is still read.
  function watchForLinked() {
    const selector = '.player[data-run="' + CSS.escape(link.get('run')) + '"]';
    const ready = () => {
      const element = document.querySelector(selector);
      if (linked || !element || !element.querySelector('.status')) return Boolean(linked);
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
      if (!ready()) showLinkNotice();
    });
  }

  // A link to a run the page has not (no number, one out of range, none) says so at the top, as text.
  function showLinkNotice() {
    const given = link.get('run');
    const shown = given.length > 40 ? given.slice(0, 40) + '\u2026' : given;
    const notice = document.createElement('p');
    notice.className = 'link-notice';
    notice.setAttribute('role', 'alert');
    notice.textContent = '?run=' + shown + ': no such run on this page; its runs are numbered 0 to ' +
                         (document.querySelectorAll('.player').length - 1) + '.';
    document.body.prepend(notice);
  }

  function setUp() {
    const players = Array.from(document.querySelectorAll('.player'),
                               (element) => (linked && linked.element === element ? linked : new Player(element)));
    window.vgalabPlayers = players;
    // A player made later, of an element laid out as the page's own (the browser test's key check).
    window.vgalabAddPlayer = function (element) {
      const player = new Player(element);
      players.push(player);
      return player;
    };
    if (linked) {
      linked.element.focus();
      linked.element.scrollIntoView();
    }
  }

  // The module compiles while the page is read.
  compiledModule();
  if (link.has('run')) watchForLinked();
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUp);
  } else {
    setUp();
  }
})();
