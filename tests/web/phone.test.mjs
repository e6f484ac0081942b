// The page on a phone: touch emulation at a phone's size, in portrait and
// landscape; taps, swipes and long presses on the screen.
import assert from 'node:assert/strict';

import { pageTest, sleep, title } from './browser.mjs';

const kPortrait = { width: 390, height: 844 };
const kLandscape = { width: 844, height: 390 };
// The first menu of literature: its caption and its first and third entries.
const kLit1 = 'Lit\u00b71';
const kLit1First = title(6);
const kLit1Third = title(8);
// A poem longer than the article viewer's page.
const kLit2First = title(12);

// Opens the page as a phone of `size` shows it, at the opening question.
async function asPhone(kov, size) {
  await kov.page.setViewport({ ...size, hasTouch: true, isMobile: true });
  await kov.openPage();
}

async function tap(kov, col, row) {
  const p = await kov.cellPoint(col, row);
  await kov.page.touchscreen.tap(p.x, p.y);
}

// Right a menu at a time, each time waiting for the next menu's first
// entry in `firsts`.
async function rightTo(kov, firsts) {
  for (const first of firsts) {
    await kov.key('ArrowRight');
    await kov.waitForText(first);
  }
}

// The reading position of the article viewer, from its status row.
const readOf = (rows) => Number((rows[2]?.match(/(\d+)%/) ?? [])[1]);

// A tap on a caption opens its menu, and a tap on its third entry, which is
// not the current one, opens that entry, even while the menu is still
// opening (the program takes the tap's move, press and release together
// then, and must still see the move first).
async function tapsOpenWhatTheyTouch(kov, size) {
  await asPhone(kov, size);
  await kov.toMainMenu();
  const caption = await kov.find(kLit1);
  await rightTo(kov, [title(4), kLit1First]);
  const third = await kov.find(kLit1Third);
  await rightTo(kov, [title(12), title(18), title(24), title(30), title(36), title(42), title(1)]);
  await kov.waitQuiet();
  await tap(kov, caption.col + 1, caption.row);
  await tap(kov, third.col + 2, third.row);
  await kov.waitForRowText(3, kLit1Third);
}

pageTest('portrait: a tap on entry 3 opens entry 3', (kov) =>
  tapsOpenWhatTheyTouch(kov, kPortrait), { opening: false });

pageTest('landscape: a tap on entry 3 opens entry 3', (kov) =>
  tapsOpenWhatTheyTouch(kov, kLandscape), { opening: false });

pageTest('a swipe scrolls an article; a long press closes it', async (kov) => {
  await asPhone(kov, kLandscape);
  await kov.toMainMenu();
  await rightTo(kov, [title(4), kLit1First, kLit2First]);
  await kov.key('Enter');
  await kov.waitForRowText(3, kLit2First);
  assert.equal(readOf(await kov.rows()), 0);
  // A finger up the text, from row 20 to row 8, in small steps.
  const from = await kov.cellPoint(40, 20);
  const to = await kov.cellPoint(40, 8);
  await kov.page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 12; ++i) {
    await kov.page.touchscreen.touchMove(from.x, from.y + ((to.y - from.y) * i) / 12);
    await sleep(16);
  }
  await kov.page.touchscreen.touchEnd();
  await kov.waitFor('the article scrolled by the swipe', (rows) => readOf(rows) > 0);
  // A finger held still is the right button, which closes the article viewer.
  const p = await kov.cellPoint(40, 12);
  await kov.page.touchscreen.touchStart(p.x, p.y);
  await sleep(800);
  await kov.page.touchscreen.touchEnd();
  await kov.waitForRowText(49, 'Info');
  await kov.waitForText(kLit2First);
}, { opening: false });

// The page's own parts on a phone: the touch keys' and the frame's boxes,
// the note to turn the phone, and what the viewport lets the user do.
function phoneParts(kov) {
  return kov.page.evaluate(() => {
    const box = (id) => {
      const e = document.getElementById(id);
      if (e.hidden) return null;
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    return {
      frame: box('frame'),
      keys: box('keys'),
      turn: box('turn'),
      viewport: document.querySelector('meta[name=viewport]').content,
      inputMode: document.querySelector('.xterm-helper-textarea').inputMode,
    };
  });
}

const overlap = (a, b) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The touch keys alone, from the opening question to the banner: Y, the
// menus, Esc, N to the closing question, Enter past the closing screen.
async function keysReadTheIssue(kov, size) {
  await asPhone(kov, size);
  const parts = await phoneParts(kov);
  assert.ok(parts.keys, 'no touch keys');
  assert.ok(!overlap(parts.keys, parts.frame), `keys ${JSON.stringify(parts)}`);
  assert.doesNotMatch(parts.viewport, /user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\D|$)/);
  assert.equal(parts.turn !== null, size.height > size.width, 'the note to turn the phone');
  assert.equal(parts.inputMode, 'none', 'the on-screen keyboard would cover the screen');
  if (size.width > size.height) {
    const row = (parts.frame.bottom - parts.frame.top) / 25;
    assert.ok(row >= 14, `rows of ${row} CSS px`);
  }
  const press = async (name) => {
    const key = await kov.page.$(`#keys button[aria-label="${name}"]`);
    assert.ok(key, `no ${name} key`);
    const r = await key.boundingBox();
    await kov.page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  };
  await press('Y');
  await kov.waitForRowText(49, 'Info');
  await kov.waitQuiet();
  await press('Right');
  await kov.waitForText(title(4));
  await press('Escape');
  await kov.waitForText('Choice :');
  await press('N');
  await kov.waitForText('Press any key to continue!');
  await press('Enter');
  await kov.waitForRowText(2, "Lookin' both ways before we shaka!");
}

pageTest('portrait: the touch keys read the issue to its end', (kov) =>
  keysReadTheIssue(kov, kPortrait), { opening: false });

pageTest('landscape: the touch keys read the issue to its end', (kov) =>
  keysReadTheIssue(kov, kLandscape), { opening: false });
