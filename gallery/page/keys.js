// Keys pressed on a player as the PC's keys, by the platform's own map (the
// window's: web/keys.cpp), and key scripts read by the platform's table.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  // A key as player.cpp takes it: kind << 8 | code (KeyEvent::Kind: Char 0, Extended 1, Break 2).
  const CHAR_KEY = 0;

  // The PC's key of a keydown EVENT, as player.cpp takes it; null for none.
  // The key goes by its place (event.code; a virtual keyboard's by its name,
  // which for the keys that type no character is the same); a key the map
  // gives no PC key types its character, as the window's text does.
  function keyOf(instance, event) {
    if (event.metaKey) return null;  // the host's own shortcuts
    // AltGr types characters; on some hosts it comes as Ctrl and Alt.
    const altGraph = event.getModifierState('AltGraph');
    const ctrl = event.ctrlKey && !altGraph;
    const alt = event.altKey && !altGraph;
    const key = vgalab.module.callWithStrings(instance, 'vgalab_host_key',
                                              [event.code || event.key, event.shiftKey ? 1 : 0, ctrl ? 1 : 0, alt ? 1 : 0]);
    if (key >= 0) return key;
    if (ctrl || alt || event.key.length !== 1) return null;
    const c = event.key.charCodeAt(0);
    return c >= 32 && c < 127 ? (CHAR_KEY << 8) | c : null;
  }

  // The PC's key of KEY, a character or a key's name ("Backspace", "Enter")
  // that a phone's keyboard typed without a key event: as the key pressed alone.
  function keyOfTyped(instance, key) {
    return keyOf(instance, {key, code: '', metaKey: false, shiftKey: false, ctrlKey: false, altKey: false,
                            getModifierState: () => false});
  }

  // SCRIPT read by the platform's table in INSTANCE: {keys}, each as player.cpp takes it, or {error}.
  function parseScript(instance, script) {
    const count = vgalab.module.callWithStrings(instance, 'vgalab_parse_keys', [script]);
    if (count < 0) return {error: instance.UTF8ToString(instance._vgalab_keys_error())};
    const at = instance._vgalab_keys() >> 2;
    return {keys: Array.from(instance.HEAP32.subarray(at, at + count))};
  }

  vgalab.keys = {keyOf, keyOfTyped, parseScript};
})(window.vgalab);
