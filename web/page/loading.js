// The issue's files, loaded with a progress line, and a plain error in the
// page when one fails: which file, what went wrong, what the host must do.
// Nothing here imports the terminal or the program, so that their failure
// to load can be told too.
import { kFonts } from './layout.js';

// The modules the page imports once it has started.
const kModules = ['xterm.mjs', 'kov.js'];

const status = document.getElementById('status');
const failure = document.getElementById('failure');

// A failure to load `file`: `what` went wrong, `host` is what to do.
export class LoadError extends Error {
  constructor(file, what, host) {
    super(`${file}: ${what}`);
    Object.assign(this, { file, what, host });
  }
}

const kCopyAll = 'The host must serve every file of the web folder (build/web/) beside index.html.';

// Progress of every file under way: bytes so far and expected, by name.
const progress = new Map();
// The line changes at most this often, so that a screen reader reading it
// out is not flooded.
const kReportEvery = 250;  // ms
let reportTimer = 0;
function report() {
  if (!reportTimer) reportTimer = setTimeout(writeReport, kReportEvery);
}

function writeReport() {
  reportTimer = 0;
  let loaded = 0;
  let total = 0;
  const waiting = [];
  for (const [file, p] of progress) {
    loaded += p.loaded;
    total += Math.max(p.total, p.loaded);
    if (!p.done) waiting.push(file);
  }
  const kb = (n) => Math.round(n / 1024);
  status.textContent = waiting.length === 0
    ? 'Starting the reader\u2026'
    : `Loading the issue: ${kb(loaded)} of ${kb(total)} KB (${waiting.join(', ')})`;
}

// The body of `file` as bytes, counted into the progress line as it comes.
async function fetchBytes(file) {
  const p = { loaded: 0, total: 0, done: false };
  progress.set(file, p);
  let response;
  try {
    response = await fetch(file);
  } catch (e) {
    throw new LoadError(file, `the connection failed (${e.message})`,
      'Check the connection and reload the page.');
  }
  if (!response.ok) {
    throw new LoadError(file, `the server answered ${response.status} ${response.statusText}`.trim(),
      kCopyAll);
  }
  p.total = Number(response.headers.get('Content-Length')) || 0;
  const parts = [];
  try {
    for (const stream = response.body.getReader(); ;) {
      const { done, value } = await stream.read();
      if (done) break;
      parts.push(value);
      p.loaded += value.length;
      report();
    }
  } catch (e) {
    throw new LoadError(file, `the connection broke off (${e.message})`,
      'Check the connection and reload the page.');
  }
  p.done = true;
  report();
  const bytes = new Uint8Array(p.loaded);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return { bytes, type: response.headers.get('Content-Type') ?? 'no type' };
}

// What a file's first bytes look like, for a message about a wrong file.
const sample = (bytes) =>
  JSON.stringify(new TextDecoder('latin1').decode(bytes.subarray(0, 24)).replace(/\s+/g, ' '));

async function loadWasm() {
  const { bytes, type } = await fetchBytes('kov.wasm');
  if (!WebAssembly.validate(bytes)) {
    throw new LoadError('kov.wasm',
      `it is not a WebAssembly program (${bytes.length} bytes of ${type}, starting ${sample(bytes)})`,
      'The host must serve the file as it was built, with .wasm as application/wasm.');
  }
  return bytes;
}

async function loadData() {
  const { bytes } = await fetchBytes('kov.data');
  return bytes.buffer;
}

async function loadFont({ file, family }) {
  const { bytes, type } = await fetchBytes(file);
  const face = new FontFace(family, bytes);
  try {
    await face.load();
  } catch {
    throw new LoadError(file, `it is not a font the browser can read (${type})`,
      'The host must serve the file as it was built, with .woff2 as font/woff2.');
  }
  document.fonts.add(face);
}

// A module that would not load: the server's answer tells why.
async function explainModule(file, error) {
  progress.set(file, { loaded: 0, total: 0, done: false });
  let response = null;
  try {
    response = await fetch(file);
  } catch {
    // told below
  }
  if (!response) {
    return new LoadError(file, 'the connection failed', 'Check the connection and reload the page.');
  }
  if (!response.ok) {
    return new LoadError(file, `the server answered ${response.status} ${response.statusText}`.trim(),
      kCopyAll);
  }
  const type = response.headers.get('Content-Type') ?? 'no type';
  if (!/javascript|ecmascript/i.test(type)) {
    return new LoadError(file, `the server sent it as ${type}`,
      'The host must serve .js and .mjs files as text/javascript.');
  }
  return new LoadError(file, `the browser could not run it (${error.message})`, kCopyAll);
}

async function loadModule(file) {
  progress.set(file, { loaded: 0, total: 0, done: false });
  report();
  try {
    const module = await import(`./${file}`);
    progress.get(file).done = true;
    report();
    return module;
  } catch (e) {
    throw await explainModule(file, e);
  }
}

// Everything the reader needs, loaded side by side: the terminal, the
// program's loader, its WebAssembly and data, the fonts (added to the
// page's). Rejects with the first LoadError.
export async function loadIssue() {
  writeReport();
  const [xterm, kov, wasm, data] = await Promise.all([
    ...kModules.map(loadModule),
    loadWasm(),
    loadData(),
    ...Object.values(kFonts).map(loadFont),
  ]);
  return { Terminal: xterm.Terminal, createKov: kov.default, wasm, data };
}

// The progress line goes once the reader's first screen is up.
export function loaded() {
  clearTimeout(reportTimer);
  status.hidden = true;
}

// Shows a failure in the page, in place of the screen or over it.
export function showFailure(error) {
  loaded();
  const what = error instanceof LoadError
    ? [`The issue could not be loaded: ${error.file}: ${error.what}.`, error.host]
    : [`The reader stopped: ${error.message ?? error}.`];
  failure.replaceChildren(...what.map((line) => Object.assign(document.createElement('p'), { textContent: line })));
  failure.hidden = false;
}

export function hideFailure() {
  failure.hidden = true;
}

// A file the reader fetches on its way (a picture, when first shown) did
// not come, or came damaged (`what`, as the picture viewer says it): said
// in the page until the next key or press, while the reader goes on.
export function showMissing(file, what, host = kCopyAll) {
  failure.replaceChildren(...[`${file} could not be shown: ${what}.`, host]
    .map((line) => Object.assign(document.createElement('p'), { textContent: line })));
  failure.hidden = false;
  const hide = () => {
    hideFailure();
    for (const type of ['keydown', 'pointerdown']) removeEventListener(type, hide, true);
  };
  for (const type of ['keydown', 'pointerdown']) addEventListener(type, hide, true);
}
