// One run of a player's program: its instance of the module, the keys it is
// given, its text screen, its pause and its trace. A run its player lets go
// of (Stop, Run again, the end) is dropped: nothing of it reaches the player
// again, and a suspended program is never resumed.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  // The PC's keyboard buffer: more keys typed ahead are lost.
  const KEY_BUFFER = 15;
  // Where a run's files are: its folder, and the name the viewers open.
  const FOLDER = '/vgalab';
  const PICTURE_NAME = 'ICE2.BMP';
  const TRACE_NAME = 'trace.txt';
  // What the module's failed exit code means (player.cpp gives the code).
  function failedMeaning(reason) {
    return 'the module failed (' + reason + '), which no run survives; Run again starts a new one';
  }

  class Run {
    // A run of PLAN (the player's program, its arguments, picture and keys)
    // on PICTURE ({name, bytes}, the visitor's own; null for the sample's).
    // SLOWDOWN: 1, 4 or 16; TRACE: the trace panel to stream to (inspector_trace.js), null for none.
    constructor(player, plan, picture, keyDelayMs, slowdown, trace) {
      this.player = player;  // null once dropped
      this.plan = plan;
      this.picture = picture;
      this.keyDelayMs = keyDelayMs;
      this.instance = null;
      this.typed = [];
      this.script = [];
      this.scriptNext = 0;
      this.scriptTimer = null;
      this.wake = null;
      this.lastKeyMs = performance.now();
      this.text = '';
      this.textDue = false;
      this.escape = null;
      this.shownAny = false;
      this.scriptNote = '';  // how far the key script is, for the status line
      this.frameDue = false;
      this.failedExitCode = null;  // the module's, once it has an instance
      this.slowdown = slowdown;
      this.trace = trace;
      // Paused by the visitor (time.js): keys wait too. The program's own
      // clock stops in the module, which then holds the program's next turn (held).
      this.paused = false;
      this.pauseAtKeyRead = false;
      this.held = null;
    }

    get live() {
      return this.player !== null;
    }

    // Starts the program; SCRIPT (null for none) is typed at once.
    start(script) {
      // The sample's script comes with the module, when the run is not on the visitor's picture.
      const sample = this.picture || !this.plan.pictureAs ? null : vgalab.module.loadSample(this.plan.picture);
      Promise.all([vgalab.module.newInstance(this, (c) => this.putChar(c)), sample])
        .then(([instance]) => {
          if (!this.live) return null;
          this.instance = instance;
          this.failedExitCode = instance._vgalab_module_failed_exit_code();
          if (this.keyDelayMs === null) this.keyDelayMs = instance._vgalab_watched_key_delay_ms();
          this.player.showTime();
          this.player.inspector.requestFrame();
          const parsed = script === null ? null : vgalab.keys.parseScript(instance, script);
          if (parsed && parsed.error) {
            // As a native run with a bad key script: the message, then the end with its exit code.
            this.text = 'vgalab: keys: ' + parsed.error + '\n';
            this.end(instance._vgalab_bad_setting_exit_code());
            return null;
          }
          const args = this.prepareFiles(instance);
          if (parsed) this.typeKeys(parsed.keys);
          this.showActivity();
          this.requestFrame();
          const tracePath = this.trace ? FOLDER + '/' + TRACE_NAME : '';
          if (this.trace) this.trace.begin(instance, tracePath);
          return instance.ccall('vgalab_run', 'number', ['string', 'string', 'string', 'string', 'string', 'number'],
                                [this.plan.program, args.join('\n'), this.plan.adapter, this.plan.seed, tracePath,
                                 this.slowdown], {async: true});
        })
        .then((code) => {
          if (code !== null && this.live) {
            if (this.trace) this.trace.finish();
            this.end(code);
          }
        })
        .catch((error) => {
          if (this.live) this.fail(error);
        });
    }

    // Lets go of the player and of the instance.
    drop() {
      this.player = null;
      if (this.scriptTimer) clearTimeout(this.scriptTimer);
      this.scriptTimer = null;
      this.wake = null;
      this.held = null;
      this.instance = null;
      if (this.trace) this.trace.letGo();
    }

    // The run's files in its own folder; the arguments the program gets.
    prepareFiles(instance) {
      const fs = instance.FS;
      fs.mkdir(FOLDER);
      fs.chdir(FOLDER);
      const args = this.plan.args.slice();
      const write = (path, bytes) => {
        const parts = path.split('/');
        for (let i = 1; i < parts.length; ++i) {
          const dir = parts.slice(0, i).join('/');
          if (dir && !fs.analyzePath(dir).exists) fs.mkdir(dir);
        }
        fs.writeFile(path, bytes);
      };
      const sample = vgalab.module.sampleBytes;
      if (this.plan.pictureAs === 'file') {
        write(PICTURE_NAME, this.picture ? this.picture.bytes : sample(this.plan.picture));
      } else if (this.plan.pictureAs === 'argument') {
        if (this.picture) {
          write(this.picture.name, this.picture.bytes);
          args[0] = this.picture.name;
        } else {
          write(this.plan.picture, sample(this.plan.picture));
        }
      }
      return args;
    }

    picturePath() {
      if (this.plan.pictureAs === 'file') return FOLDER + '/' + PICTURE_NAME;
      if (this.plan.pictureAs === 'argument') return FOLDER + '/' + (this.picture ? this.picture.name : this.plan.picture);
      return '';
    }

    end(code) {
      // The module's failed code from a run that returned: memory ran out, and the text screen says so.
      const meaning = this.instance.UTF8ToString(vgalab.module.callWithStrings(this.instance, 'vgalab_exit_meaning',
        [code, this.plan.program, this.plan.usage, this.plan.sample, this.picturePath(), this.plan.adapter]));
      this.endWith(code, meaning, code === this.failedExitCode ? 'failed' : 'ended');
    }

    // What the module cannot survive (an abort, a trap, an exception nothing
    // caught) ends the run with the module's failed code, the reason on the
    // text screen and the status line. The instance is not called again.
    fail(error) {
      const reason = error instanceof Error ? error.message : 'an exception the program did not catch';
      this.text += 'vgalab: the module failed: ' + reason + '\n';
      if (this.failedExitCode === null) {
        // No instance came at all: there is no run to give a code.
        this.flushText();
        const player = this.player;
        this.drop();
        player.failedToStart(reason);
        return;
      }
      this.endWith(this.failedExitCode, failedMeaning(reason), 'failed');
    }

    endWith(code, meaning, state) {
      this.flushText();
      const player = this.player;
      this.drop();
      player.ended(code, meaning, this.shownAny, state);
    }

    // The refresh of each retrace, while the program runs. One waiting for a
    // key changes nothing on the monitor, which shows the picture the wait
    // began on (player.cpp): the frames rest until the key.
    requestFrame() {
      if (this.frameDue) return;
      this.frameDue = true;
      requestAnimationFrame(() => this.frame());
    }

    frame() {
      this.frameDue = false;
      if (!this.live || !this.instance || this.wake) return;
      try {
        this.instance._vgalab_present();
        if (this.trace) this.trace.read();
      } catch (error) {
        this.fail(error);
        return;
      }
      this.requestFrame();
    }

    // ---- From player.cpp (player_lib.js) ----

    show(rgba, width, height) {
      if (!this.live) return;
      if (width === 0) {
        this.player.showScreen('console');
        return;
      }
      this.player.showPicture(rgba, width, height);
      if (!this.shownAny && vgalab.firstFrameMs === undefined) vgalab.firstFrameMs = performance.now();
      this.shownAny = true;
    }

    // The program is in its key wait until resume() gives it a key.
    waitKey(wakeUp) {
      if (!this.live) return;
      this.flushText();
      this.wake = wakeUp;
      // The frames rest through the wait: the lines the module flushed for it are read now.
      if (this.trace) this.trace.read();
      if (this.pauseAtKeyRead) {
        // The module stops its clock once it has suspended for the key.
        this.pauseAtKeyRead = false;
        this.paused = true;
        queueMicrotask(() => {
          if (this.live) this.instance._vgalab_pause(1);
        });
        this.player.showTime();
      }
      this.showActivity();
      this.deliver();
    }

    // Paused, the program's turn is held until the visitor lets it go on.
    yieldTurn(wakeUp) {
      vgalab.turns.afterPageTurn(() => {
        if (!this.live) return;
        if (this.instance && this.instance._vgalab_paused()) {
          this.held = wakeUp;
          this.player.showTime();
          return;
        }
        wakeUp();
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
      if (this.live) this.player.showText(this.text);
    }

    // ---- Keys ----

    // SCRIPT typed from now; its error, if any, on the status line.
    typeScript(script) {
      const parsed = vgalab.keys.parseScript(this.instance, script);
      if (parsed.error) {
        this.player.setStatus('keys: ' + parsed.error);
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
      const key = vgalab.keys.keyOf(this.instance, event);
      if (key === null) return;
      event.preventDefault();
      this.press(key);
    }

    // KEY typed on the player, as player.cpp takes it.
    press(key) {
      if (this.typed.length < KEY_BUFFER) this.typed.push(key);
      this.deliver();
    }

    // The next key to a waiting program: a typed one at once, the script's
    // at its pace, each one delay after the key before.
    deliver() {
      if (!this.wake || this.paused) return;
      if (this.typed.length) {
        this.resume(this.typed.shift());
        return;
      }
      if (this.scriptNext >= this.script.length || this.scriptTimer) return;
      const due = Math.max(0, this.lastKeyMs + this.keyDelayMs - performance.now());
      this.scriptTimer = setTimeout(() => {
        this.scriptTimer = null;
        if (this.wake && !this.paused && this.scriptNext < this.script.length) {
          this.resume(this.script[this.scriptNext++]);
        }
      }, due);
    }

    resume(key) {
      const wakeUp = this.wake;
      this.wake = null;
      if (this.scriptTimer) clearTimeout(this.scriptTimer);
      this.scriptTimer = null;
      this.lastKeyMs = performance.now();
      if (this.script.length) {
        const left = this.script.length - this.scriptNext;
        this.scriptNote = left > 0 ? 'typing the keys: ' + left + ' to go' : 'the keys are typed; your keys now';
      }
      this.showActivity();
      this.requestFrame();
      wakeUp(key);
    }

    // The status line: whether the program waits in its key wait or works
    // between two, as the module's own key wait says; then the script's progress.
    showActivity() {
      if (!this.live) return;
      const waiting = this.wake !== null;
      const on = this.picture ? ' on ' + this.picture.name : '';
      this.player.showActivity(waiting ? 'waiting' : 'working',
                               (this.paused ? 'paused, ' : '') + (waiting ? 'waiting for a key' : 'working\u2026') + on +
                               (this.scriptNote ? '; ' + this.scriptNote : ''));
    }
  }

  vgalab.Run = Run;
})(window.vgalab);
