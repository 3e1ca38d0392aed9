// The WebAssembly module of the programs (vgalab.js, web/player.cpp), for the
// page's scripts: its bytes (VGALAB_WASM) and each sample (VGALAB_SAMPLES)
// come in scripts beside this one, so file:// works, added when first needed:
// the page paints without them. The module is compiled once; each run gets
// an instance of its own.
window.vgalab = window.vgalab || {};
(function (vgalab) {
  'use strict';

  const FOLDER = document.currentScript.src.replace(/[^/]*$/, '');
  // The sample of each linked run ("N path" and "ID path" lines, index.html).
  const LINKED_SAMPLES = new Map((document.currentScript.dataset.linkedSamples || '').split('\n')
    .filter((line) => line.includes(' '))
    .map((line) => [line.slice(0, line.indexOf(' ')), line.slice(line.indexOf(' ') + 1)]));

  // The script at FOLDER + NAME, run once; resolves when it has run.
  const added = new Map();
  const written = new Set();  // by loadWithTheHead, not yet asked for
  function addScript(name) {
    if (written.has(name)) {
      const done = writtenScript(name);
      if (done) added.set(name, done);
    }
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

  // With the module, the players' time controls, which act on it.
  const MODULE_SCRIPTS = ['vgalab.js', 'vgalab-wasm.js', 'time.js'];

  // For a page that must run at once (the run RUN, a number or an id): the
  // module's scripts and the run's sample read with the page's head, as the
  // parser's own, which the browser runs before it reads on; a script added
  // later waits till the page is read. Only while the head is read, before
  // the page has painted anything.
  function loadWithTheHead(run) {
    if (document.readyState !== 'loading') return;
    const names = MODULE_SCRIPTS.slice();
    if (LINKED_SAMPLES.has(run)) names.push(LINKED_SAMPLES.get(run) + '.js');
    for (const name of names) {
      if (added.has(name) || written.has(name)) continue;
      const script = document.createElement('script');
      script.src = FOLDER + name;
      document.write(script.outerHTML);
      written.add(name);
    }
    // The compile starts as soon as the bytes are there, while the page is read.
    document.write('<script>window.vgalab.module.compile().catch(function () {});<\/script>');
  }

  // Whether the script NAME has run: what it defines is there.
  function ran(name) {
    if (name === 'vgalab.js') return window.VgalabModule !== undefined;
    if (name === 'vgalab-wasm.js') return window.VGALAB_WASM !== undefined;
    if (name === 'time.js') return vgalab.TimeControls !== undefined;
    return window.VGALAB_SAMPLES !== undefined && window.VGALAB_SAMPLES[name.replace(/\.js$/, '')] !== undefined;
  }

  // A script written with the head has run before any player asks for it:
  // done, else (it failed to load) null, and it is added afresh.
  function writtenScript(name) {
    written.delete(name);
    return ran(name) ? Promise.resolve() : null;
  }

  let compiled = null;
  function compile() {
    if (!compiled) {
      compiled = Promise.all(MODULE_SCRIPTS.map(addScript))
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

  vgalab.module = {loadScript: addScript, loadWithTheHead, compile, newInstance, loadSample, sampleBytes, callWithStrings};
})(window.vgalab);
