// Where things stand on the page: the screen's 4:3 frame as large as the
// window holds, of one size in both text modes; the touch keys beside it
// on a touch screen (to the right in landscape, below in portrait, with a
// note to turn the phone); "Read again" on the screen; a picture at
// a whole multiple of its pixels where one fits in the frame.

export const kColumns = 80;
// Room kept under everything for the credit line.
const kCreditHeight = 18;
const kGap = 8;
// The touch keys' grid (page.css): its cells in CSS pixels.
const kKeyColumns = 3;
const kKeyRows = 4;
const kKeyMost = 64;
const kKeyLeast = 40;
const kNoteHeight = 36;

// The fonts by text mode. Their line metrics are a font size (web/fonts.py),
// their glyphs 1.2 times that, so that a row is 1.2 times the size; the
// 8x16 font's cell is half as wide as its size, the 8x8 font's as wide.
export const kFonts = {
  25: { family: 'KovVga', width: 0.5, file: 'kov-vga8x16.woff2' },
  50: { family: 'KovBios', width: 1, file: 'kov-bios8x8.woff2' },
};

const frame = document.getElementById('frame');
const keys = document.getElementById('keys');
const note = document.getElementById('turn');
const again = document.getElementById('again');
const canvas = document.getElementById('picture');

// The frame as last placed: CSS pixels and the device pixel ratio.
const placed = { width: 0, height: 0, dpr: 1 };

const whole = (v) => Math.abs(v - Math.round(v)) < 1e-6;

// The frame's height for at most `most` CSS pixels: a whole number of CSS
// pixels whose device pixels are a multiple of 300 (rows of both modes and
// columns whole), or else of 50 (rows whole), if that costs little;
// otherwise 50 device pixels a step, so that both modes still scale alike.
export function frameHeight(most, dpr) {
  for (const [unit, within] of [[300, 0.05], [50, 0.1]]) {
    for (let h = Math.floor(most); h >= most * (1 - within) && h > 0; --h) {
      if (whole((h * dpr) / unit)) return h;
    }
  }
  const device = Math.floor((most * dpr) / 50) * 50;
  return device > 0 ? device / dpr : Math.max(1, most);
}

// A font's cell as the terminal measures it: the advance in CSS pixels,
// the line (ascent and descent) in device pixels, rounded up as it does.
const measure = new OffscreenCanvas(1, 1).getContext('2d');
function cellOf(family, size, dpr) {
  measure.font = `${size}px ${family}`;
  const m = measure.measureText('W');
  return { width: m.width, line: Math.ceil((m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) * dpr) };
}

// The terminal's font for a frame of `width` x `height`: the cell as wide
// as a column (the browser measures the advance in steps, so the size
// creeps up until 80 of them round to the width), the line height making
// a row of whole device pixels.
function fitFont(term, width, height, dpr) {
  const font = kFonts[term.rows];
  let size = width / kColumns / font.width;
  let cell = cellOf(font.family, size, dpr);
  for (let i = 0; i < 8 && Math.round(kColumns * cell.width) < width; ++i) {
    cell = cellOf(font.family, (size *= 1.0005), dpr);
  }
  const row = (height * dpr) / term.rows;
  term.options.fontFamily = font.family;
  term.options.fontSize = size;
  term.options.lineHeight = Math.max(1, (row + 0.25) / cell.line);
}

const px = (v) => `${v}px`;
function place(element, left, top, width, height) {
  Object.assign(element.style, { left: px(left), top: px(top) });
  if (width !== undefined) Object.assign(element.style, { width: px(width), height: px(height) });
}

// The touch keys' size for a strip of at most `room` CSS pixels across
// `cells` of them.
const keySize = (room, cells) => Math.max(kKeyLeast, Math.min(kKeyMost, Math.floor(room / cells)));

// Lays the page out for the window and the terminal's mode; `touch`: the
// touch keys are shown.
export function fit(term, touch) {
  const dpr = window.devicePixelRatio;
  // The layout viewport, which on a phone the terminal's first, unfitted
  // size may have widened (window.innerWidth follows that).
  const width = document.documentElement.clientWidth;
  const height = Math.max(1, document.documentElement.clientHeight - kCreditHeight);
  const portrait = height > width;
  keys.hidden = !touch;
  note.hidden = !(touch && portrait);
  let room = { width, height };
  let key = 0;
  if (touch && portrait) {
    key = keySize(width / 2, kKeyColumns);
    room.height -= kKeyRows * key + kNoteHeight + 3 * kGap;
  } else if (touch) {
    key = keySize(height - 2 * kGap, kKeyRows);
    room.width -= kKeyColumns * key + 3 * kGap;
  }
  const tall = frameHeight(Math.max(1, Math.min(room.height, (room.width * 3) / 4)), dpr);
  const wide = Math.round((tall * 4) / 3);
  fitFont(term, wide, tall, dpr);
  Object.assign(placed, { width: wide, height: tall, dpr });

  // The frame, and the keys beside or under it, centred as a group.
  let left = Math.floor((width - wide) / 2);
  let top = Math.floor((height - tall) / 2);
  if (touch && portrait) {
    top = kGap;
    place(note, 0, top + tall + kGap, width, kNoteHeight);
    place(keys, Math.floor((width - kKeyColumns * key) / 2), top + tall + kNoteHeight + 2 * kGap);
  } else if (touch) {
    left = Math.floor((width - wide - kGap - kKeyColumns * key) / 2);
    place(keys, left + wide + kGap, Math.floor((height - kKeyRows * key) / 2));
  }
  if (touch) keys.style.setProperty('--key', px(key));
  place(frame, left, top, wide, tall);
  placeAgain(left, top, wide, tall);
}

// "Read again" on the screen, centred near its foot, where the last
// screens (the opening's answer, the banner) leave the screen empty.
function placeAgain(left, top, wide, tall) {
  const w = again.offsetWidth || 120;
  const h = again.offsetHeight || 36;
  place(again, Math.round(left + (wide - w) / 2), Math.round(top + tall - h - tall / 25));
}

// Draws a picture of `width` x `height` pixels, whose screen is 4:3, in the
// frame: each pixel a whole number of device pixels across and down where
// that fits (for 320x200, 5 by 6), else filling the frame.
export function fitPicture(width, height) {
  const { width: fw, height: fh, dpr } = placed;
  // A pixel's shape: across : down = 4 * height : 3 * width, in lowest terms.
  const gcd = (a, b) => (b ? gcd(b, a % b) : a);
  const g = gcd(4 * height, 3 * width);
  const across = (4 * height) / g;
  const down = (3 * width) / g;
  const times = Math.floor(Math.min((fw * dpr) / (width * across), (fh * dpr) / (height * down)));
  if (times < 1) {
    place(canvas, 0, 0, fw, fh);
    return;
  }
  const w = width * across * times;
  const h = height * down * times;
  const margin = (frameDevice, pictureDevice) => Math.floor((frameDevice - pictureDevice) / 2) / dpr;
  place(canvas, margin(fw * dpr, w), margin(fh * dpr, h), w / dpr, h / dpr);
}

// The cell under a point of the window, 1-based, or null outside the frame.
export function cellAt(x, y, rows) {
  const r = frame.getBoundingClientRect();
  const col = Math.floor(((x - r.left) / r.width) * kColumns) + 1;
  const row = Math.floor(((y - r.top) / r.height) * rows) + 1;
  if (col < 1 || col > kColumns || row < 1 || row > rows) return null;
  return { col, row };
}
