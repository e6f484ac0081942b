// The touch keys: the keys a user needs that a phone's keyboard lacks or
// hides (the answers, Esc, Enter, the arrows, PgUp and PgDn), as buttons
// beside the screen. A key goes to the program as the terminal would send
// it; held, it repeats as a keyboard does.
import { queueInput } from './input.js';

// The grid, a row at a time: label, name read out, the bytes sent, whether
// it repeats while held.
const kKeys = [
  [['Y', 'Y', 'y', false], ['N', 'N', 'n', false], ['Esc', 'Escape', '\x1b', false]],
  [['PgUp', 'Page up', '\x1b[5~', true], ['\u2191', 'Up', '\x1b[A', true],
    ['PgDn', 'Page down', '\x1b[6~', true]],
  [['\u2190', 'Left', '\x1b[D', true], ['\u2193', 'Down', '\x1b[B', true],
    ['\u2192', 'Right', '\x1b[C', true]],
  [['Enter', 'Enter', '\r', false]],
];
const kRepeatAfter = 400;  // ms
const kRepeatEvery = 100;  // ms

const encoder = new TextEncoder();

// Fills `strip` with the keys.
export function attachKeys(strip) {
  let repeat = 0;
  const stop = () => clearTimeout(repeat);
  for (const row of kKeys) {
    for (const [label, name, bytes, repeats] of row) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.setAttribute('aria-label', name);
      if (row.length === 1) button.classList.add('wide');
      const send = () => queueInput(encoder.encode(bytes));
      let pressed = false;  // the click that follows a press is the same key
      // A press sends at once and keeps the focus where it is (no phone
      // keyboard comes up); a moving key repeats while held.
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        pressed = true;
        send();
        stop();
        if (!repeats) return;
        const again = () => {
          send();
          repeat = setTimeout(again, kRepeatEvery);
        };
        repeat = setTimeout(again, kRepeatAfter);
      });
      for (const end of ['pointerup', 'pointercancel', 'pointerleave']) {
        button.addEventListener(end, stop);
      }
      // A click with no press before it (a screen reader's, a keyboard's).
      button.addEventListener('click', () => {
        if (!pressed) send();
        pressed = false;
      });
      strip.append(button);
    }
  }
}
