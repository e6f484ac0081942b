// The page's costs against their targets, in headless Chromium on this
// machine: the opening screen's time and the bytes it takes, the main
// thread while idle at the main menu, and a key to the first change.
import assert from 'node:assert/strict';

import { pageTest, sleep } from './browser.mjs';

const kFirstScreenMs = 1500;
const kMaxBytes = 1.5e6;
const kIdleSeconds = 10;
const kMaxIdleBusy = 0.01;
const kMaxKeyMs = 50;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

pageTest('the opening screen is drawn within 1.5 s of navigation, from at most 1.5 MB', async (kov) => {
  // When the drawn rows (not only the accessibility tree) hold the whole
  // opening screen, in ms since the navigation started.
  await kov.page.evaluateOnNewDocument(() => {
    new MutationObserver((_, observer) => {
      const text = document.querySelector('.xterm-rows')?.textContent ?? '';
      if (text.includes('Choice:') && text.includes('logo by Kesh of QTZ')) {
        window.kovDrawnAt = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await kov.page.goto(kov.url);
  await kov.waitForText('Choice:');
  const drawn = await kov.page.evaluate(() => window.kovDrawnAt);
  const files = await kov.page.evaluate(() =>
    [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .map((e) => ({ name: e.name, bytes: e.decodedBodySize })));
  const bytes = files.reduce((n, f) => n + f.bytes, 0);
  console.log(`first screen ${drawn.toFixed(0)} ms after navigation; ` +
    `${files.length} files, ${bytes} bytes`);
  assert.ok(drawn <= kFirstScreenMs, `drawn after ${drawn} ms`);
  assert.ok(files.every((f) => f.name.startsWith(kov.url)), 'a file from elsewhere');
  assert.ok(files.every((f) => f.bytes > 0), JSON.stringify(files));
  assert.ok(bytes <= kMaxBytes, `${bytes} bytes`);
}, { opening: false });

pageTest('idle at the main menu, the main thread is busy under 1% of the time', async (kov) => {
  await kov.toMainMenu();
  await sleep(1000);
  const before = await kov.page.metrics();
  await sleep(kIdleSeconds * 1000);
  const after = await kov.page.metrics();
  const busy = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
  console.log(`idle main thread busy ${(busy * 100).toFixed(2)}% of ${kIdleSeconds} s`);
  assert.ok(busy < kMaxIdleBusy, `busy ${busy * 100}%`);
}, { timeout: 90000 });

pageTest('a key changes the screen within 50 ms', async (kov) => {
  await kov.toMainMenu();
  // From each key's press to the first change of the drawn rows after it.
  await kov.page.evaluate(() => {
    window.kovLatencies = [];
    let pressed = null;
    window.addEventListener('keydown', () => { pressed = performance.now(); }, true);
    new MutationObserver(() => {
      if (pressed === null) return;
      window.kovLatencies.push(performance.now() - pressed);
      pressed = null;
    }).observe(document.querySelector('.xterm-rows'),
      { childList: true, subtree: true, characterData: true, attributes: true });
  });
  for (let i = 0; i < 20; ++i) {
    await kov.key(i % 2 ? 'ArrowUp' : 'ArrowDown');
    await sleep(150);
  }
  const latencies = await kov.page.evaluate(() => window.kovLatencies);
  console.log(`key to change: median ${median(latencies).toFixed(1)} ms, ` +
    `worst ${Math.max(...latencies).toFixed(1)} ms of ${latencies.length}`);
  assert.equal(latencies.length, 20);
  assert.ok(Math.max(...latencies) <= kMaxKeyMs, JSON.stringify(latencies));
});
