// Any picture into the page, as ./vgalab import makes it: the importer's
// module (vgalab-import.js) reads a PNG with the native importer's own reader
// (16-bit samples, transparency, gamma and colour chunks, a cut file all as
// natively); the browser decodes anything else (JPEG, or whatever else it
// reads), in the file's own colours and not premultiplied. The module's
// native fit, resampling, palette and BMP writer make of the pixels the file
// of the form a program reads, byte for byte as the native importer does
// with that form's defaults. The module is loaded at the first
// import, from beside this script, and kept for the next.
//
//   vgalab.importPicture(blob, form) -> Promise of {exitCode, bytes, account}
// FORM: a --form name, fixed, 8bit, rle8 or 24bit. exitCode: the importer's
// (0 written, 1 a picture that cannot be read or imported, 64 FORM none of
// those); bytes: the BMP
// file, null when not written; account: one line of what was done, or why not.
(function () {
  'use strict';

  const MODULE_SCRIPT = 'vgalab-import.js';
  // The importer's exit code for a picture it cannot read (import/importer.h).
  const BAD_INPUT_EXIT = 1;
  const here = document.currentScript ? document.currentScript.src : document.baseURI;

  let loaded = null;
  function importer() {
    if (!loaded) {
      loaded = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = new URL(MODULE_SCRIPT, here).href;
        script.onload = resolve;
        script.onerror = () => reject(new Error(MODULE_SCRIPT + ' could not be loaded'));
        document.head.appendChild(script);
      }).then(() => window.VgalabImportModule());
      // A failed load is tried again at the next import.
      loaded.catch(() => { loaded = null; });
    }
    return loaded;
  }

  function withString(instance, text, use) {
    const size = instance.lengthBytesUTF8(text) + 1;
    const at = instance._malloc(size);
    instance.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      instance._free(at);
    }
  }

  // The picture's RGBA into the module's room for it: drawn on a canvas as
  // decoded, its colours as the file gives them.
  function drawInto(instance, bitmap, at) {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    instance.HEAPU8.set(rgba, at);
  }

  // The PNG signature, as the native importer tells a PNG.
  const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

  async function isPng(blob) {
    const head = new Uint8Array(await blob.slice(0, PNG_SIGNATURE.length).arrayBuffer());
    return head.length === PNG_SIGNATURE.length && PNG_SIGNATURE.every((byte, i) => head[i] === byte);
  }

  // The picture's pixels in the module, by the importer's reader or the
  // browser's decoder; null when done, else why not.
  async function givePixels(instance, blob) {
    if (await isPng(blob)) {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const at = instance._vgalab_import_png(bytes.length);
      if (at) instance.HEAPU8.set(bytes, at);
      return at && instance._vgalab_import_read_png() ? null : instance.UTF8ToString(instance._vgalab_import_account());
    }
    let bitmap;
    try {
      bitmap = await createImageBitmap(blob, {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
    } catch (error) {
      return 'not a picture this browser can decode';
    }
    try {
      const at = instance._vgalab_import_pixels(bitmap.width, bitmap.height);
      if (!at) return instance.UTF8ToString(instance._vgalab_import_account());
      drawInto(instance, bitmap, at);
      return null;
    } finally {
      bitmap.close();
    }
  }

  async function importPicture(blob, form) {
    const name = blob.name ? blob.name + ': ' : '';
    const instance = await importer();
    const refusal = await givePixels(instance, blob);
    if (refusal !== null) return {exitCode: BAD_INPUT_EXIT, bytes: null, account: name + refusal};
    const exitCode = withString(instance, String(form), (text) => instance._vgalab_import(text));
    const account = name + instance.UTF8ToString(instance._vgalab_import_account());
    if (exitCode !== 0) return {exitCode, bytes: null, account};
    const file = instance._vgalab_import_file();
    return {exitCode, bytes: instance.HEAPU8.slice(file, file + instance._vgalab_import_file_size()), account};
  }

  const vgalab = window.vgalab || (window.vgalab = {});
  vgalab.importPicture = importPicture;
})();
