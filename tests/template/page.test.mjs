// The template issue's web edition as a reader uses it, in headless
// Chromium through the harness of tests/web: its menus, an article, the art
// page three screens long, the picture, the closing picture and screens.
import assert from 'node:assert/strict';

import { pageTest, sleep } from '../web/browser.mjs';

function pictureOnShow(kov) {
  return kov.page.evaluate(() => !document.getElementById('picture').hidden);
}

async function waitForPicture(kov, shown) {
  for (const end = Date.now() + 10000; (await pictureOnShow(kov)) !== shown;) {
    if (Date.now() > end) throw new Error(`the picture is ${shown ? 'not ' : ''}on show`);
    await sleep(20);
  }
}

// The background colours drawn on row `row` of the page's screen.
function rowBackgrounds(kov, row) {
  return kov.page.$eval('.xterm-rows', (rows, n) => {
    const spans = rows.children[n - 1]?.querySelectorAll('span') ?? [];
    return [...spans].map((s) => getComputedStyle(s).backgroundColor);
  }, row);
}

pageTest('an art page in iCE colours: bright backgrounds, and nothing blinks', async (kov) => {
  await kov.type('y');
  await kov.waitForText('A Long Scroll');
  await kov.key('Enter');
  await kov.waitForText('PRESS A KEY');
  // Row 9: light blue (85, 85, 255) on the left, blue (0, 0, 170) on the right.
  const colours = await rowBackgrounds(kov, 9);
  assert.ok(colours.includes('rgb(85, 85, 255)'), colours.join(' '));
  assert.ok(colours.includes('rgb(0, 0, 170)'), colours.join(' '));
  const text = await kov.row(9);
  const end = Date.now() + 800;  // more than a blink's whole cycle
  while (Date.now() < end) {
    assert.equal(await kov.row(9), text);
    await sleep(50);
  }
  await kov.type('x');
  await kov.waitForText('A Long Scroll');
});

pageTest('the template issue: menus, an article, a long art page, the picture and the end', async (kov) => {
  await kov.type('y');
  await kov.waitForText('A Long Scroll');
  const toolbar = await kov.waitForText('··Info····Pics····Texts··');
  assert.ok(toolbar.some((r) => r.includes('Welcome to Your Issue')));
  await kov.key('ArrowRight');
  await kov.waitForText('Harbour Lights');
  await kov.key('ArrowRight');
  await kov.waitForText('A Story of Two Screens');
  await kov.key('ArrowDown');
  await kov.waitQuiet();
  await kov.key('Enter');
  await kov.waitForText('The night the disk came back');
  await kov.key('Escape');
  await kov.waitForText('A Story of Two Screens');
  // Three menus: Right from the last comes round to the first.
  await kov.key('ArrowRight');
  await kov.waitForText('A Long Scroll');
  await kov.key('ArrowDown');
  await kov.waitQuiet();
  await kov.key('Enter');
  const art = await kov.waitForText('PRESS A KEY', 20000);
  assert.match(art[0], /^49 /, 'the art scrolled: its row 49 at the top');
  assert.ok(art[23].startsWith('THE END OF THE SCROLL'), art[23]);
  await kov.type('x');
  await kov.waitForText('A Long Scroll');
  await kov.key('ArrowRight');
  await kov.waitForText('Harbour Lights');
  await kov.key('Enter');
  await waitForPicture(kov, true);
  await kov.type('x');
  await waitForPicture(kov, false);
  await kov.key('Escape');
  await kov.waitForText('Choice :');
  await kov.type('y');
  await waitForPicture(kov, true);
  await kov.type('x');
  await kov.waitForText('See you in the next issue!');
  await kov.type('x');
  await kov.waitForRowText(1, '\u00b7 STARTER Magazine One \u00b7 Your Group \u00b7');
  assert.equal(await kov.page.title(), 'STARTER Magazine, issue One');
}, { timeout: 120000 });
