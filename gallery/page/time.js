// A player's time controls: Pause, Step (one refresh), To the next key read
// and the speed, acting on its run's own clock in the module (the retrace,
// platform/host/clock.h), so nothing the program computes changes with them.
// It comes with the module (module.js): a run can be paused only once there
// is one; the page's first paint does not wait for it.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const SLOWDOWNS = [1, 4, 16];

  class TimeControls {
    constructor(player) {
      this.player = player;
      // The controls from the page's one copy (index.html), after Stop.
      const stop = player.element.querySelector('.stop');
      stop.after(' ', document.getElementById('player-time').content.cloneNode(true));
      const part = (selector) => player.element.querySelector(selector);
      this.pauseButton = part('.pause');
      this.stepButton = part('.step');
      this.stepKeyButton = part('.step-key');
      this.speedSelect = part('.speed select');
      this.shownPaused = false;
      const act = (button, what) => button.addEventListener('click', () => {
        player.element.focus();
        if (this.run()) what(this.run());
        this.show();
      });
      act(this.pauseButton, (run) => (run.paused ? this.goOn(run) : this.pause(run)));
      act(this.stepButton, (run) => this.step(run));
      act(this.stepKeyButton, (run) => this.stepToKeyRead(run));
      this.speedSelect.addEventListener('change', () => {
        player.element.focus();
        this.setSlowdown(Number(this.speedSelect.value));
      });
    }

    // The player's run, once it has its instance; null before and after.
    run() {
      const player = this.player;
      return player.running && player.run.instance ? player.run : null;
    }

    // For this run and the next.
    setSlowdown(slowdown) {
      if (!SLOWDOWNS.includes(slowdown)) return;
      this.player.slowdown = slowdown;
      const run = this.run();
      if (run) run.instance._vgalab_set_slowdown(slowdown);
      this.show();
    }

    pause(run) {
      run.paused = true;
      run.pauseAtKeyRead = false;
      run.instance._vgalab_pause(1);
    }

    goOn(run) {
      run.paused = false;
      run.pauseAtKeyRead = false;
      run.instance._vgalab_pause(0);
      release(run);
      run.deliver();
    }

    // One refresh more, then paused again; a program waiting for a key gets the next one first.
    step(run) {
      run.paused = true;
      run.pauseAtKeyRead = false;
      run.instance._vgalab_step_refresh();
      if (run.wake) resumeWithNextKey(run);
      release(run);
    }

    // On until the program next waits for a key, which pauses it there (run.js).
    stepToKeyRead(run) {
      run.paused = false;
      run.pauseAtKeyRead = true;
      run.instance._vgalab_pause(0);
      if (run.wake) {
        if (!resumeWithNextKey(run)) this.pause(run);
        return;
      }
      release(run);
    }

    // The controls as the run stands: paused or not, and its speed.
    show() {
      const run = this.run();
      const paused = run !== null && run.paused;
      for (const button of [this.pauseButton, this.stepButton, this.stepKeyButton]) button.disabled = run === null;
      this.pauseButton.textContent = paused ? 'Go on' : 'Pause';
      this.player.element.toggleAttribute('data-paused', paused);
      const slowdown = this.player.slowdown;
      this.speedSelect.value = String(slowdown);
      this.player.element.dataset.speed = slowdown === 1 ? '1' : '1/' + slowdown;
      if (run && paused !== this.shownPaused) run.showActivity();
      this.shownPaused = paused;
    }
  }

  // The program's held turn given back: it goes on as its clock lets it.
  function release(run) {
    const held = run.held;
    run.held = null;
    if (held) held();
  }

  // The next of the visitor's keys or the script's, at once; false for none.
  function resumeWithNextKey(run) {
    if (run.typed.length) {
      run.resume(run.typed.shift());
    } else if (run.scriptNext < run.script.length) {
      run.resume(run.script[run.scriptNext++]);
    } else {
      return false;
    }
    return true;
  }

  vgalab.TimeControls = TimeControls;
  // The players there already get theirs now.
  (vgalab.players || []).forEach((player) => player.showTime());
})(window.vgalab);
