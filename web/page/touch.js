// Touch on the screen, as a mouse would do it, in SGR mouse reports: a tap
// is a click where the finger is (the pointer moves there, the program
// sees the move, then the left button goes down and up), a finger held
// still is a click of the right button, and a swipe up or down turns the
// wheel (the article viewer scrolls, a menu moves its entry). Two fingers
// are the browser's, to zoom.
import { divert, queueInput } from './input.js';

// How far a finger may wander and still tap or hold, in CSS pixels.
const kSlop = 10;
const kLongPress = 500;  // ms
// The finger's travel for a notch of the wheel, in rows of the screen: a
// notch scrolls three lines, so the text follows the finger.
const kRowsPerNotch = 3;

const encoder = new TextEncoder();
const report = (button, cell, end = 'M') => encoder.encode(`\x1b[<${button};${cell.col};${cell.row}${end}`);
const kMove = 35;  // motion with no button down
const kLeft = 0;
const kRight = 2;
const kWheelUp = 64;
const kWheelDown = 65;

// `frame`: the screen's element; `cellAt(x, y)`: the cell under a point or
// null; `rowHeight()`: a row's height in CSS pixels; `onTouch()`: a touch
// began (the page shows its touch keys).
export function attachTouch(frame, { cellAt, rowHeight, onTouch }) {
  let start = null;  // { x, y, lastY, moved, timer, held }

  function cancel() {
    if (start) clearTimeout(start.timer);
    start = null;
  }

  // The pointer moves to the cell; once the program has seen that, `button`
  // goes down, and once it has seen that, up, as a mouse's click would.
  function clickAt(cell, button) {
    queueInput(report(kMove, cell));
    queueInput(report(button, cell), { held: true });
    queueInput(report(button, cell, 'm'), { held: true });
  }

  function hold() {
    const cell = cellAt(start.x, start.y);
    start.held = true;
    if (divert.to) divert.to();
    else if (cell) clickAt(cell, kRight);
  }

  // Whole notches of the finger's travel since the last one sent.
  function swipe(t) {
    const step = kRowsPerNotch * rowHeight();
    const cell = cellAt(t.clientX, t.clientY) ?? cellAt(start.x, start.y);
    while (cell && Math.abs(t.clientY - start.lastY) >= step) {
      const up = t.clientY > start.lastY;  // the finger down: the text back up
      queueInput(report(up ? kWheelUp : kWheelDown, cell));
      start.lastY += up ? step : -step;
    }
  }

  frame.addEventListener('touchstart', (e) => {
    cancel();
    onTouch();
    if (e.touches.length !== 1) return;
    const t = e.touches[0];
    start = { x: t.clientX, y: t.clientY, lastY: t.clientY, moved: false, held: false };
    start.timer = setTimeout(hold, kLongPress);
  }, { passive: true });

  frame.addEventListener('touchmove', (e) => {
    if (!start || e.touches.length !== 1) return cancel();
    const t = e.touches[0];
    if (!start.moved && Math.hypot(t.clientX - start.x, t.clientY - start.y) > kSlop) {
      start.moved = true;
      clearTimeout(start.timer);
    }
    if (start.moved && !start.held) {
      e.preventDefault();
      swipe(t);
    }
  }, { passive: false });

  frame.addEventListener('touchend', (e) => {
    const s = start;
    cancel();
    if (!s) return;
    e.preventDefault();  // no emulated mouse events after it
    if (s.moved || s.held) return;
    if (divert.to) {
      divert.to();
      return;
    }
    const cell = cellAt(s.x, s.y);
    if (cell) clickAt(cell, kLeft);
  });

  frame.addEventListener('touchcancel', cancel);
  // A long press is the right button here, not the browser's menu.
  frame.addEventListener('contextmenu', (e) => e.preventDefault());
}
