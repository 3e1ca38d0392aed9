// The WebAssembly module of the programs (vgalab.js, web/player.cpp), for the
// page's scripts: its bytes (VGALAB_WASM) and each sample (VGALAB_SAMPLES)
// come in scripts beside this one, so file:// works, added when first needed:
// the page paints without them. The module is compiled once; each run gets
// an instance of its own.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const FOLDER = document.currentScript.src.replace(/[^/]*$/, '');

  // The script at FOLDER + NAME, run once; resolves when it has run.
  const added = new Map();
  function addScript(name) {
    if (!added.has(name)) {
      added.set(name, new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = FOLDER + name;
        script.onload = resolve;
        script.onerror = () => {
          // Run again tries afresh.
          added.delete(name);
          script.remove();
          reject(new Error('cannot load ' + name));
        };
        document.head.appendChild(script);
      }));
    }
    return added.get(name);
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
  function compile() {
    if (!compiled) {
      compiled = Promise.all([addScript('vgalab.js'), addScript('vgalab-wasm.js')])
        .then(() => WebAssembly.compile(decodeBase64(window.VGALAB_WASM)))
        .catch((error) => {
          compiled = null;
          throw error;
        });
    }
    return compiled;
  }

  // A fresh instance of the module for RUN (what player_lib.js calls), its console to PUT_CHAR.
  function newInstance(run, putChar) {
    return compile().then((module) => VgalabModule({
      player: run,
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

  // The sample at PATH (as the player's data-picture has it), loaded; sampleBytes gives it then.
  function loadSample(path) {
    return addScript(path + '.js');
  }

  function sampleBytes(path) {
    return decodeBase64(window.VGALAB_SAMPLES[path]);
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

  vgalab.module = {compile, newInstance, loadSample, sampleBytes, callWithStrings};
})(window.vgalab);
