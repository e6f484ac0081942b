// The web page as a user uses it: keys, mouse and touch in a real
// browser, the screen read from the accessibility tree.
import assert from 'node:assert/strict';

import { pageTest, sleep, title } from './browser.mjs';

// Entries by number: the pictures' note, the last menu's last entry, the
// first two of menu 4, and the picture.
const kNote = title(5);
const kLast = title(47);
const kLit2First = title(12);
const kLit2Second = title(13);
const kPicture = title(4);
// The first entry of each menu.
const kMenuFirst = [1, 4, 6, 12, 18, 24, 30, 36, 42];

// Right to menu `menu`, a key at a time: a key that comes while the same
// one still waits unread is dropped, as a held key must not run on.
async function rightTo(kov, menu) {
  for (let m = 2; m <= menu; ++m) {
    await kov.key('ArrowRight');
    await kov.waitForText(title(kMenuFirst[m - 1]));
  }
}

const kBanner = ['\u00b7 VANTORLIX Magazine Seven \u00b7 QTZ \u00b7',
  "\u00b7 Lookin' both ways before we shaka! \u00b7"];

// What the page itself shows: the picture canvas and the Read again button.
function pageState(kov) {
  return kov.page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const again = document.getElementById('again');
    return {
      picture: !canvas.hidden,
      again: !again.hidden,
      focused: document.activeElement?.id || document.activeElement?.className || '',
    };
  });
}

async function waitForPage(kov, what, check) {
  for (const end = Date.now() + 10000; ;) {
    const state = await pageState(kov);
    if (check(state)) return state;
    if (Date.now() > end) throw new Error(`no ${what}: ${JSON.stringify(state)}`);
    await sleep(20);
  }
}

// The picture on show: its own size, the 4:3 box it is drawn in, and
// whether any of its pixels is not black.
function pictureShown(kov) {
  return kov.page.$eval('#picture', (c) => {
    const r = c.getBoundingClientRect();
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] | data[i + 1] | data[i + 2]) ++lit;
    return { width: c.width, height: c.height, boxWidth: r.width, boxHeight: r.height, lit };
  });
}

function assertPicture(p, width, height) {
  assert.equal(p.width, width);
  assert.equal(p.height, height);
  assert.ok(p.lit > (width * height) / 2, `only ${p.lit} pixels not black`);
  assert.ok(Math.abs(p.boxWidth / p.boxHeight - 4 / 3) < 0.01, `box ${p.boxWidth}x${p.boxHeight}`);
}

// Escape, no closing picture, a key on the closing screen: the banner.
async function toBanner(kov) {
  await kov.key('Escape');
  await kov.waitForText('Choice :');
  await kov.type('n');
  await kov.waitForText('Press any key to continue!');
  await kov.type('x');
  await kov.waitForRowText(2, kBanner[1]);
}

pageTest('the opening question has the keyboard; n ends, the screen stays, Read again restarts', async (kov) => {
  assert.match((await pageState(kov)).focused, /xterm-helper-textarea/);
  await kov.key('Tab');  // a key for the program, not a way out of the page
  assert.match((await pageState(kov)).focused, /xterm-helper-textarea/);
  await kov.type('q');  // not an answer: dropped
  await kov.type('n');
  await kov.waitForRowText(21, 'Choice: N');
  const state = await waitForPage(kov, 'Read again', (s) => s.again);
  assert.equal(state.focused, 'again');
  await kov.key('Enter');
  await kov.waitFor('a fresh opening question', (rows) =>
    rows.some((r) => r.includes('Choice:')) && !rows.some((r) => r.includes('Choice: N')));
  assert.equal((await pageState(kov)).again, false);
  // Nothing was stored, and a reload starts afresh too.
  assert.deepEqual(await kov.page.evaluate(() => [localStorage.length, document.cookie]), [0, '']);
  await kov.toMainMenu();
  await kov.page.reload();
  await kov.waitFor('the opening question after a reload', (rows) =>
    rows.length === 25 && rows.some((r) => r.includes('Choice:')));
});

pageTest('yes opens the main menu; arrows, hover and a click on a caption choose', async (kov) => {
  await kov.toMainMenu();
  assert.equal((await kov.rows()).length, 50);
  assert.match(await kov.row(49), /Info.*Art.*Lit\u00b71.*Lit\u00b77/u);
  await kov.key('ArrowRight');
  await kov.waitForText(kNote);
  await kov.key('ArrowLeft');
  await kov.waitForText(title(1));
  await kov.key('ArrowLeft');
  await kov.waitForText(kLast);
  // A click on the caption of menu 4.
  const caption = await kov.find('Lit\u00b72');
  assert.equal(caption.row, 49);
  await kov.click(caption.col + 1, 49);
  await kov.waitForText(kLit2First);
  // Hover makes the second title current; Enter opens it.
  await kov.waitForText(kLit2Second);
  const second = await kov.find(kLit2Second);
  await kov.hover(second.col + 2, second.row);
  await sleep(200);
  await kov.key('Enter');
  await kov.waitForRowText(3, kLit2Second);
  await kov.key('Escape');
  await kov.waitForRowText(49, 'Info');
  await toBanner(kov);
});

pageTest('an article scrolls with keys and the wheel to 100% and closes with Escape', async (kov) => {
  await kov.toMainMenu();
  await rightTo(kov, 4);
  await kov.key('Enter');
  await kov.waitForRowText(3, kLit2First);
  assert.match(await kov.row(3), / 0%/);
  await kov.key('PageDown');
  const read = (rows) => Number((rows[2].match(/(\d+)%/) ?? [])[1]);
  const part = read(await kov.waitFor('a part read', (rows) => read(rows) > 0));
  await kov.key('Home');
  await kov.waitForRowText(3, ' 0%');
  // The wheel over the text, a notch at a time, down to the end.
  await kov.hover(40, 12);
  for (let notch = 0; notch < 40 && read(await kov.rows()) < 100; ++notch) {
    await kov.page.mouse.wheel({ deltaY: 100 });
    await sleep(60);
  }
  await kov.waitFor('Read: 100%', (rows) => /Read: *100%/.test(rows[2]));
  assert.ok(part < 100, `a page down read ${part}%`);
  // Shift-drag selects a line of the text and Ctrl-C copies it.
  const line = (await kov.rows()).findIndex((r, i) => i > 4 && i < 21 && /\w{3}/.test(r)) + 1;
  await kov.page.evaluate(() => {
    document.addEventListener('copy', (e) => {
      window.kovCopied = e.clipboardData.getData('text/plain');
    });
  });
  await kov.page.keyboard.down('Shift');
  await kov.hover(2, line);
  await kov.page.mouse.down();
  await kov.hover(79, line);
  await kov.page.mouse.up();
  await kov.page.keyboard.up('Shift');
  await kov.page.keyboard.down('Control');
  await kov.page.keyboard.press('KeyC', { commands: ['Copy'] });
  await kov.page.keyboard.up('Control');
  const copied = await kov.page.evaluate(() => window.kovCopied);
  const wanted = (await kov.row(line)).slice(1, 79).trim();
  assert.ok(wanted.length > 3 && copied?.includes(wanted), `copied ${JSON.stringify(copied)}`);
  // The keys went to the program: the page itself never scrolled.
  assert.equal(await kov.page.evaluate(() => window.scrollY + document.scrollingElement.scrollTop), 0);
  await kov.key('Escape');
  await kov.waitForRowText(49, 'Info');
  await kov.waitForText(kLit2First);
});

pageTest('an art page builds up over time; a key ends it, another returns', async (kov) => {
  await kov.toMainMenu();
  // The accessibility tree follows the screen at most once a second, so the
  // build-up is watched on the drawn rows, by an observer in the page that
  // sees every change of them (a busy machine slows the test's own looks).
  const ink = async () => (await kov.drawnText()).replace(/\s/g, '').length;
  const play = async (stopEarly) => {
    await kov.page.evaluate(() => {
      const rows = document.querySelector('.xterm-rows');
      window.kovInk = [];
      window.kovInkObserver?.disconnect();
      window.kovInkObserver = new MutationObserver(() => {
        const n = rows.textContent.replace(/\s/g, '').length;
        if (n > 0 && n !== window.kovInk.at(-1)) window.kovInk.push(n);
      });
      window.kovInkObserver.observe(rows, { childList: true, subtree: true, characterData: true });
    });
    await kov.key('Enter');  // the first information page
    let typed = false;
    for (const end = Date.now() + 10000; Date.now() < end; await sleep(15)) {
      const text = await kov.drawnText();
      if (text.includes('PRESS A KEY')) break;
      const n = await ink();
      if (stopEarly && n > 0 && !typed) {
        typed = true;
        await kov.type(' ');
      }
    }
    const counts = await kov.page.evaluate(() => {
      window.kovInkObserver.disconnect();
      return window.kovInk;
    });
    await kov.waitForRowText(25, 'PRESS A KEY');
    await kov.waitQuiet(1100);
    const final = (await kov.rows()).join('').replace(/\s/g, '').length;
    await kov.type(' ');
    await kov.waitForRowText(49, 'Info');
    return { counts, final };
  };
  const whole = await play(false);
  assert.ok(whole.counts.length >= 3, `drawn in ${whole.counts.length} steps: ${whole.counts}`);
  const stopped = await play(true);
  assert.ok(stopped.final < whole.final, `stopped at ${stopped.final} of ${whole.final} cells`);
});

pageTest('the picture entry shows the picture on a 4:3 frame until a key', async (kov) => {
  await kov.toMainMenu();
  await kov.key('ArrowRight');
  await kov.waitForText(kPicture);
  await kov.key('Enter');
  await waitForPage(kov, 'the picture', (s) => s.picture);
  assertPicture(await pictureShown(kov), 320, 200);
  await kov.type('x');
  await waitForPage(kov, 'the picture gone', (s) => !s.picture);
  await kov.waitForRowText(49, 'Info');
  await kov.waitForText(kPicture);
  // Once more, ended with a click this time.
  await kov.key('Enter');
  await waitForPage(kov, 'the picture', (s) => s.picture);
  await kov.click(40, 25);
  await waitForPage(kov, 'the picture gone', (s) => !s.picture);
  await kov.waitForRowText(49, 'Info');
});

pageTest('a damaged picture shows nothing and returns, as from the picture viewer', async (kov) => {
  // The picture entry's file, its second half zeroed, as the page fetches it.
  const data = Buffer.from(await (await fetch(`${kov.url}KOV4.DAT`)).arrayBuffer());
  data.fill(0, Math.floor(data.length / 2));
  await kov.page.setRequestInterception(true);
  kov.page.on('request', (r) =>
    r.url().endsWith('/KOV4.DAT') ? r.respond({ status: 200, body: data }) : r.continue());
  const messages = [];
  kov.page.on('console', (m) => messages.push(m.text()));
  await kov.openPage();
  await kov.toMainMenu();
  await rightTo(kov, 2);
  await kov.key('Enter');
  await kov.waitFor('the picture viewer\'s message', () => messages.some((m) => m.includes('KOV4.DAT')));
  assert.match(messages.find((m) => m.includes('KOV4.DAT')), /^KOV2\.DAT: KOV4\.DAT: damaged GIF/);
  assert.equal((await pageState(kov)).picture, false);
  await kov.waitForRowText(49, 'Info');
  assert.equal(await kov.find('ERROR'), null);  // no failure block: the picture viewer ran
  // The menu goes on: the next entry opens.
  await kov.key('ArrowDown');
  await kov.key('Enter');
  await kov.waitForRowText(3, kNote);
}, { opening: false });

pageTest('Escape: the closing picture, the closing screen and the banner', async (kov) => {
  await kov.toMainMenu();
  await kov.key('Escape');
  await kov.waitForText('Choice :');
  await kov.type('y');
  await waitForPage(kov, 'the closing picture', (s) => s.picture);
  const closing = await pictureShown(kov);
  assertPicture(closing, 640, 480);
  // Its pixels whole: the frame (at 1280x720, 866x650) holds it once.
  assert.deepEqual([closing.boxWidth, closing.boxHeight], [640, 480]);
  await kov.type('x');
  await kov.waitForText('Press any key to continue!');
  await kov.type('x');
  await kov.waitForRowText(2, kBanner[1]);
  // Blank cells on black are cleared, not written: compare what shows.
  assert.equal((await kov.row(1)).trimEnd(), kBanner[0]);
  await waitForPage(kov, 'Read again', (s) => s.again);
  await kov.page.click('#again');
  await kov.waitForText('Choice:');
  await kov.toMainMenu();
});

pageTest('the frame keeps 4:3 and fills the window, in both modes and after a resize', async (kov) => {
  const check = async (viewport) => {
    const f = await kov.frame();
    assert.ok(Math.abs(f.width / f.height - 4 / 3) < 0.01, `frame ${f.width}x${f.height}`);
    // Rows of whole pixels in both modes cost at most 50 pixels of height.
    const fill = Math.max(f.width / viewport.width, f.height / (viewport.height - 18));
    assert.ok(fill > 0.9, `frame ${f.width}x${f.height} in ${viewport.width}x${viewport.height}`);
    assert.ok(f.left >= 0 && f.top >= 0 && f.left + f.width <= viewport.width + 1);
  };
  await check({ width: 1280, height: 720 });
  await kov.toMainMenu();
  await check({ width: 1280, height: 720 });
  const tall = { width: 700, height: 900 };
  await kov.page.setViewport(tall);
  await kov.page.waitForFunction(() => document.getElementById('frame').offsetWidth < 700);
  await check(tall);
  assert.equal(await kov.row(49).then((r) => r.includes('Info')), true);
});

// The frame and the screen drawn in it, in CSS pixels, with its rows.
function screenBoxes(kov) {
  return kov.page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    };
    const rows = document.querySelectorAll('.xterm-rows > div');
    return {
      frame: box(document.getElementById('frame')),
      screen: box(document.querySelector('.xterm-screen')),
      row: box(rows[0]).height,
      rows: rows.length,
    };
  });
}

pageTest('the screen has one size in 25 and 50 rows, rows of whole device pixels', async (kov) => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1366, height: 768, deviceScaleFactor: 2 }]) {
    await kov.page.setViewport(viewport);
    await kov.openPage();
    await kov.toMainMenu();
    const menu = await screenBoxes(kov);
    await rightTo(kov, 4);
    await kov.key('Enter');
    await kov.waitForRowText(3, kLit2First);
    const article = await screenBoxes(kov);
    const size = JSON.stringify([viewport, menu, article]);
    assert.equal(menu.rows, 50, size);
    assert.equal(article.rows, 25, size);
    for (const b of [menu, article]) {
      for (const k of ['left', 'top', 'width', 'height']) {
        assert.ok(Math.abs(b.frame[k] - menu.frame[k]) < 0.01, `the frame differs: ${size}`);
        assert.ok(Math.abs(b.screen[k] - b.frame[k]) < 1, `the screen is not the frame: ${size}`);
      }
      const device = b.row * (viewport.deviceScaleFactor ?? 1);
      assert.ok(Math.abs(device - Math.round(device)) < 0.01, `rows of ${device} device pixels: ${size}`);
    }
  }
  // In that 2000x1500-pixel frame the 320x200 picture's pixels are 5 device
  // pixels across and 6 down: 1600x1200, 800x600 CSS pixels.
  await kov.key('Escape');
  for (const first of [title(kMenuFirst[2]), kPicture]) {
    await kov.key('ArrowLeft');
    await kov.waitForText(first);
  }
  await kov.key('Enter');
  await waitForPage(kov, 'the picture', (s) => s.picture);
  const p = await pictureShown(kov);
  assertPicture(p, 320, 200);
  assert.deepEqual([p.boxWidth, p.boxHeight], [800, 600]);
}, { opening: false });
