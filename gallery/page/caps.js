// A player's keys on screen: a button for each of its program's keys, and a
// text box that raises a phone's keyboard for the rest; each key goes to the
// player's run as a key typed on the player does.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  // Where touch is the input the caps are out from the start; elsewhere a click away.
  const TOUCH = '(pointer: coarse)';
  // What a phone's keyboard does without a key event of its own, as the key that does it.
  const EDIT_KEYS = {deleteContentBackward: 'Backspace', insertLineBreak: 'Enter', insertParagraph: 'Enter'};

  class KeyCaps {
    constructor(player) {
      this.player = player;
      const element = player.element.querySelector('.caps');
      if (!element) return;
      if (window.matchMedia(TOUCH).matches) element.open = true;
      element.addEventListener('click', (event) => {
        const cap = event.target.closest('button[data-key]');
        if (cap) this.press(cap);
      });
      // A cap's Enter and Space press the cap; the player's other keys still go to the program.
      element.addEventListener('keydown', (event) => {
        if (event.target.matches('button[data-key]') && (event.key === 'Enter' || event.key === ' ')) {
          event.stopPropagation();
        }
      });
      // A key with a key event reaches the player as any key does; the text a
      // phone's keyboard types without one is taken here, and the box stays empty.
      const input = element.querySelector('input');
      input.addEventListener('beforeinput', (event) => {
        if (!event.cancelable) return;  // a word being composed: taken when it is done
        if (event.inputType === 'insertText' && event.data) {
          this.type(Array.from(event.data));
        } else if (EDIT_KEYS[event.inputType]) {
          this.type([EDIT_KEYS[event.inputType]]);
        } else {
          return;
        }
        event.preventDefault();
      });
      const takeText = () => {
        if (input.value) this.type(Array.from(input.value));
        input.value = '';
      };
      input.addEventListener('input', (event) => {
        if (!event.isComposing) takeText();
      });
      input.addEventListener('compositionend', takeText);
    }

    // The program's keys reach a run that has its instance; before it, and with none playing, they are lost as typed ones are.
    get run() {
      return this.player.running && this.player.run.instance ? this.player.run : null;
    }

    // The cap's key, by the key-script name it holds.
    press(cap) {
      // The keys go to the cap's player: a tap does not focus a button everywhere.
      cap.focus();
      const run = this.run;
      if (!run) return;
      const parsed = vgalab.keys.parseScript(run.instance, cap.dataset.key);
      if (!parsed.error) parsed.keys.forEach((key) => run.press(key));
    }

    // KEYS, each a character or a key's name, as a keyboard without modifiers gives them.
    type(keys) {
      const run = this.run;
      if (!run) return;
      for (const typed of keys) {
        const key = vgalab.keys.keyOfTyped(run.instance, typed);
        if (key !== null) run.press(key);
      }
    }
  }

  vgalab.KeyCaps = KeyCaps;
})(window.vgalab);
