// The page around the program: xterm.js as its screen, keyboard, mouse and
// touch input queued for it, the 4:3 frame fitted to the window, pictures
// shown over the screen, and a fresh run when the program has ended.
// The program calls in through the `page` object (web/web_backend.cpp).
import { Terminal } from './xterm.mjs';
import createKov from './kov.js';

import { clearInput, divert, queueInput, take, wait } from './input.js';
import { attachTouch } from './touch.js';

// The fonts by text mode. Both are stretched so that a row is 1.2 times
// the font size; the 8x16 font's cell is half as wide as its size, the
// 8x8 font's as wide.
const kFonts = {
  25: { family: 'KovVga', width: 0.5 },
  50: { family: 'KovBios', width: 1 },
};
const kRowPerSize = 1.2;
const kColumns = 80;
// Room kept under the frame for the credit line.
const kCreditHeight = 18;

const frame = document.getElementById('frame');
const canvas = document.getElementById('picture');
const again = document.getElementById('again');
const encoder = new TextEncoder();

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

// Ctrl-C (or Ctrl-Insert) over a selection copies it, as a reader expects;
// without one it is the program's key. Shift-drag selects, since the
// program takes the mouse.
term.attachCustomKeyEventHandler(
  (e) => !(e.ctrlKey && (e.code === 'KeyC' || e.code === 'Insert') && term.hasSelection()),
);

term.onData((text) => queueInput(encoder.encode(text)));
term.onBinary((text) => queueInput(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff)));

// A font's line as the terminal measures it: ascent and descent as the
// browser rounds them, in device pixels.
const measure = new OffscreenCanvas(1, 1).getContext('2d');
function lineHeightOf(family, size) {
  measure.font = `${size}px ${family}`;
  const m = measure.measureText('W');
  return Math.ceil((m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) * window.devicePixelRatio);
}

// The largest 4:3 frame the window holds, with rows of whole pixels. The
// font is as large as a row takes; the browser rounds its ascent and
// descent apart, so the terminal's line height makes up the rest.
function fit() {
  const rows = term.rows;
  const font = kFonts[rows];
  const dpr = window.devicePixelRatio;
  const height = Math.max(1, window.innerHeight - kCreditHeight);
  const row = Math.max(1, Math.floor(Math.min(height / rows, (window.innerWidth * 3) / 4 / rows)));
  let size = row / kRowPerSize;
  let line = lineHeightOf(font.family, size);
  while (line > row * dpr && size > 1) line = lineHeightOf(font.family, (size -= 0.05));
  term.options.fontFamily = font.family;
  term.options.fontSize = size;
  term.options.lineHeight = Math.max(1, (row * dpr + 0.5) / line);
  const width = Math.round(kColumns * size * font.width);
  const tall = row * rows;
  frame.style.width = `${width}px`;
  frame.style.height = `${tall}px`;
  frame.style.left = `${Math.floor((window.innerWidth - width) / 2)}px`;
  frame.style.top = `${Math.floor((height - tall) / 2)}px`;
}

// The cell under a point of the window, 1-based, or null outside the frame.
function cellAt(x, y) {
  const r = frame.getBoundingClientRect();
  const col = Math.floor(((x - r.left) / r.width) * kColumns) + 1;
  const row = Math.floor(((y - r.top) / r.height) * term.rows) + 1;
  if (col < 1 || col > kColumns || row < 1 || row > term.rows) return null;
  return { col, row };
}

attachTouch(frame, {
  cellAt,
  rowHeight: () => frame.getBoundingClientRect().height / term.rows,
  onTouch: () => {},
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

window.addEventListener('resize', fit);

// What the program calls.
const page = {
  write(bytes) {
    term.write(bytes);
  },
  mode(rows) {
    if (rows !== term.rows) term.resize(kColumns, rows);
    fit();
  },
  take,
  wait,
  picture(rgba, width, height) {
    return new Promise((resolve) => {
      canvas.width = width;
      canvas.height = height;
      const image = new ImageData(new Uint8ClampedArray(rgba.buffer), width, height);
      canvas.getContext('2d').putImageData(image, 0, 0);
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
  message(text) {
    console.error(text);
  },
  ended() {
    again.hidden = false;
    again.focus();
  },
};

// One run of the program, from the opening question to the banner.
function start() {
  again.hidden = true;
  clearInput();
  term.reset();
  term.focus();
  createKov({
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  });
}

again.addEventListener('click', start);

async function open() {
  await Promise.all(
    Object.values(kFonts).map((f) => document.fonts.load(`16px ${f.family}`, '\u2588')),
  );
  term.open(document.getElementById('terminal'));
  fit();
  start();
}

open();
