// Keys as the key scripts name them, and as web/player.cpp takes them.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  // Keys by the names of the key scripts.
  const NAMED_KEYS = {
    Escape: 'Esc', Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab', ' ': 'Space',
    ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
    Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
    Cancel: 'Ctrl+Break',
  };
  // A key as player.cpp takes it: kind << 8 | code (KeyEvent::Kind: Char 0, Extended 1, Break 2).
  const CHAR_KEY = 0;

  // The key script's name of a keydown EVENT; null for a key the PC has not.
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

  // SCRIPT read by the platform's table in INSTANCE: {keys}, each as player.cpp takes it, or {error}.
  function parseScript(instance, script) {
    const count = vgalab.module.callWithStrings(instance, 'vgalab_parse_keys', [script]);
    if (count < 0) return {error: instance.UTF8ToString(instance._vgalab_keys_error())};
    const at = instance._vgalab_keys() >> 2;
    return {keys: Array.from(instance.HEAP32.subarray(at, at + count))};
  }

  // The key NAME (as keyName gives it) as player.cpp takes it; null for none.
  function keyCode(instance, name) {
    if (name.length === 1) return (CHAR_KEY << 8) | name.charCodeAt(0);
    const parsed = parseScript(instance, name);
    return parsed.error || parsed.keys.length !== 1 ? null : parsed.keys[0];
  }

  vgalab.keys = {keyName, keyCode, parseScript};
})(window.vgalab);
