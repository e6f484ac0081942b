// The reader in the page: xterm.js as its screen, keyboard, mouse and
// touch input queued for it, the frame fitted to the window, pictures
// shown over the screen, a failure shown rather than a frozen page, and a
// fresh run when the program has ended. The program calls in through the
// `page` object (web/web_backend.cpp).
import { clearInput, divert, queueInput, take, wait } from './input.js';
import { attachKeys } from './keys.js';
import { cellAt, fit, fitPicture, kColumns, kFonts } from './layout.js';
import { hideFailure, loaded, showFailure, showMissing } from './loading.js';
import { attachSpeech } from './speech.js';
import { attachTouch } from './touch.js';

const frame = document.getElementById('frame');
const canvas = document.getElementById('picture');
const again = document.getElementById('again');
const failureBox = document.getElementById('failure');
const encoder = new TextEncoder();

// `Terminal` (xterm.js), `createKov` (the program's loader), its `wasm`
// and `data`, as web/page/loading.js has them.
export function startReader({ Terminal, createKov, wasm, data }) {
  const term = new Terminal({
    cols: kColumns,
    rows: 25,
    fontFamily: kFonts[25].family,
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    scrollback: 0,
    cursorStyle: 'underline',
    cursorInactiveStyle: 'underline',
    cursorBlink: true,
    screenReaderMode: true,
    drawBoldTextInBrightColors: false,
    minimumContrastRatio: 1,
    macOptionClickForcesSelection: true,
    theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });

  // Ctrl-C (or Ctrl-Insert) over a selection copies it, as a user expects;
  // without one it is the program's key. Shift-drag selects, since the
  // program takes the mouse.
  term.attachCustomKeyEventHandler(
    (e) => !(e.ctrlKey && (e.code === 'KeyC' || e.code === 'Insert') && term.hasSelection()),
  );

  term.onData((text) => queueInput(encoder.encode(text)));
  term.onBinary((text) => queueInput(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff)));

  // The touch keys show on a touch screen, from the first touch if the
  // browser did not say so before; there the terminal takes a keyboard's
  // keys (a tablet's) but never brings up the on-screen one over the
  // screen, as the touch keys stand in for it.
  let touch = navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
  const layOut = () => {
    term.textarea?.setAttribute('inputmode', touch ? 'none' : 'text');
    fit(term, touch);
  };

  attachKeys(document.getElementById('keys'));
  attachTouch(frame, {
    cellAt: (x, y) => cellAt(x, y, term.rows),
    rowHeight: () => frame.getBoundingClientRect().height / term.rows,
    onTouch: () => {
      term.focus();
      if (touch) return;
      touch = true;
      layOut();
    },
  });

  // A click on the picture ends it; the whole click stays with the picture.
  canvas.addEventListener('pointerdown', (e) => e.preventDefault());
  canvas.addEventListener('pointerup', (e) => {
    e.preventDefault();
    if (divert.to) divert.to();
  });

  // The keyboard stays with the screen: a press anywhere else gives it back.
  document.addEventListener('mousedown', (e) => {
    if (e.target === again || frame.contains(e.target)) return;
    e.preventDefault();
    term.focus();
  });

  window.addEventListener('resize', layOut);

  // What the program calls.
  const page = {
    write(bytes) {
      term.write(bytes);
      loaded();
    },
    mode(rows) {
      if (rows !== term.rows) term.resize(kColumns, rows);
      layOut();
    },
    take,
    wait,
    picture(rgba, width, height) {
      return new Promise((resolve) => {
        canvas.width = width;
        canvas.height = height;
        const image = new ImageData(new Uint8ClampedArray(rgba.buffer), width, height);
        canvas.getContext('2d').putImageData(image, 0, 0);
        fitPicture(width, height);
        canvas.hidden = false;
        clearInput();
        divert.to = () => {
          divert.to = null;
          canvas.hidden = true;
          clearInput();
          resolve();
        };
      });
    },
    // The picture viewer's line: a picture it could not show.
    message(text) {
      console.error(text);
      const m = text.match(/^[^:]+: ([^:]+): (.*)$/);
      // Unless the page has said already why the file is not there.
      if (m && failureBox.hidden) {
        showMissing(m[1], m[2], 'The host must serve every file of the web folder (build/web/) as it was built.');
      }
    },
    announce(text) {
      say(text);
    },
    // A file from beside the page (a picture, when first shown), or null.
    // Said in the page when it fails; the picture viewer then finds no file.
    async fetchFile(name) {
      try {
        const response = await fetch(name);
        if (response.ok) return new Uint8Array(await response.arrayBuffer());
        showMissing(name, `the server answered ${response.status} ${response.statusText}`.trim());
      } catch (e) {
        showMissing(name, `the connection failed (${e.message})`, 'Check the connection and try again.');
      }
      return null;
    },
    ended() {
      running = false;
      again.hidden = false;
      layOut();
      again.focus();
    },
  };

  // The program stopped short (out of memory, a fault): the page says so
  // and offers a fresh run, whatever it was showing.
  let running = false;
  function failed(what) {
    if (!running) return;
    running = false;
    if (divert.to) divert.to();
    clearInput();
    showFailure(new Error(what instanceof Error ? what.message : String(what)));
    page.ended();
  }
  window.addEventListener('error', (e) => failed(e.error ?? e.message));
  window.addEventListener('unhandledrejection', (e) => failed(e.reason));

  // One run of the program, from the opening question to the banner.
  function start() {
    again.hidden = true;
    hideFailure();
    clearInput();
    term.reset();
    term.focus();
    running = true;
    createKov({
      page,
      wasmBinary: wasm,
      getPreloadedPackage: () => data,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onAbort: failed,
    }).catch(failed);
  }

  again.addEventListener('click', start);
  term.open(document.getElementById('terminal'));
  // Keys reach the terminal as key events, never as typed text: its input
  // field is read-only, so that it shows no caret, whose blink would
  // redraw the page twice a second while the reader idles.
  term.textarea.readOnly = true;
  const say = attachSpeech(term, document.getElementById('said'));
  layOut();
  start();
}
