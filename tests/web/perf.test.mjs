// The page's costs against their targets, in headless Chromium on this
// machine: the opening screen's time and the bytes it takes (compressed
// too), the wasm heap it starts with, the main thread while idle at the
// main menu beside a page of xterm.js alone, and a key to the first change.
import assert from 'node:assert/strict';

import { pageTest, sleep } from './browser.mjs';

const kFirstScreenMs = 1500;
const kMaxBytes = 1.5e6;
const kMaxCompressed = 400 * 1024;
const kSlowLink = 100 * 1024;  // bytes a second
const kSlowFirstScreenMs = 4000;
const kMaxHeap = 8 * 1024 * 1024;
const kIdleSeconds = 10;
const kMaxIdleRatio = 1.2;
// Below this share (3 ms in 10 s) a page runs only the browser's own
// housekeeping (its memory monitor, task parking), a millisecond more or
// less from one page to the next: no page of xterm.js does less.
const kIdleFloor = 0.0003;
const kIdleRounds = 3;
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
      .map((e) => ({ name: e.name, bytes: e.decodedBodySize, sent: e.encodedBodySize })));
  const bytes = files.reduce((n, f) => n + f.bytes, 0);
  const sent = files.reduce((n, f) => n + f.sent, 0);
  console.log(`first screen ${drawn.toFixed(0)} ms after navigation; ` +
    `${files.length} files, ${bytes} bytes, ${sent} compressed`);
  assert.ok(drawn <= kFirstScreenMs, `drawn after ${drawn} ms`);
  assert.ok(files.every((f) => f.name.startsWith(kov.url)), 'a file from elsewhere');
  assert.ok(files.every((f) => f.bytes > 0), JSON.stringify(files));
  assert.ok(bytes <= kMaxBytes, `${bytes} bytes`);
  assert.ok(sent <= kMaxCompressed, `${sent} bytes compressed: ${JSON.stringify(files)}`);
}, { opening: false });

pageTest('at 100 KB/s the opening question stands within 4 s of navigation', async (kov) => {
  await kov.page.evaluateOnNewDocument(() => {
    new MutationObserver((_, observer) => {
      if ((document.querySelector('.xterm-rows')?.textContent ?? '').includes('Choice:')) {
        window.kovDrawnAt = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await kov.page.emulateNetworkConditions({ download: kSlowLink, upload: kSlowLink, latency: 20 });
  await kov.page.goto(kov.url);
  await kov.waitForText('Choice:', 30000);
  const drawn = await kov.page.evaluate(() => window.kovDrawnAt);
  const files = await kov.page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => e.startTime < window.kovDrawnAt)
    .map((e) => `${e.name.split('/').pop()} ${e.encodedBodySize}`));
  console.log(`at 100 KB/s the opening question after ${drawn.toFixed(0)} ms; before it: ${files.join(', ')}`);
  assert.ok(drawn <= kSlowFirstScreenMs, `after ${drawn} ms`);
}, { opening: false });

pageTest('the wasm heap starts at no more than 8 MB', async (kov) => {
  // The program's memory, as the page instantiates it.
  await kov.page.evaluateOnNewDocument(() => {
    const keep = (result) => {
      window.kovMemory = (result.instance ?? result).exports.memory;
      return result;
    };
    const instantiate = WebAssembly.instantiate;
    const streaming = WebAssembly.instantiateStreaming;
    WebAssembly.instantiate = (...args) => instantiate(...args).then(keep);
    WebAssembly.instantiateStreaming = (...args) => streaming(...args).then(keep);
  });
  await kov.openPage();
  const heap = await kov.page.evaluate(() => window.kovMemory.buffer.byteLength);
  console.log(`wasm heap at the opening question: ${heap} bytes`);
  assert.ok(heap <= kMaxHeap, `${heap} bytes`);
}, { opening: false });

// A page of xterm.js alone, as the page serves it, with a screen of text.
const kXtermAlone = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>xterm.js</title>
<link rel="stylesheet" href="xterm.css"></head>
<body style="margin:0;background:#000"><div id="t" style="width:1000px;height:750px"></div>
<script type="module">
import { Terminal } from './xterm.mjs';
const term = new Terminal({ cols: 80, rows: 50 });
term.open(document.getElementById('t'));
term.write('The quick brown fox jumps over the lazy dog. '.repeat(88));
term.write('', () => { window.kovReady = true; });
</script></body></html>`;

// The main thread's busy share of the page over `seconds`, once the
// browser's own watch after a page's load or its last input (some seconds)
// is over.
async function idleBusy(page, seconds) {
  await sleep(6000);
  const before = await page.metrics();
  await sleep(seconds * 1000);
  const after = await page.metrics();
  return (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
}

pageTest('idle at the main menu, the main thread is busy at most 1.2x a page of xterm.js alone', async (kov) => {
  await kov.toMainMenu();
  // Then xterm.js alone, in a tab of its own in the same browser.
  const page = await kov.browser.newPage();
  await page.setBypassServiceWorker(true);  // the reader's worker has no such page
  await page.setRequestInterception(true);
  page.on('request', (r) => (r.url().endsWith('/xterm-alone.html')
    ? r.respond({ status: 200, contentType: 'text/html', body: kXtermAlone })
    : r.continue()));
  await page.goto(`${kov.url}xterm-alone.html`);
  await page.waitForFunction(() => window.kovReady);
  // The two side by side in alternating rounds; a miss is measured again,
  // as a busy machine can lend either page a few milliseconds.
  let ours = 0;
  let alone = 0;
  for (let round = 1; round <= kIdleRounds; ++round) {
    ours = await idleBusy(kov.page, kIdleSeconds);
    alone = await idleBusy(page, kIdleSeconds);
    console.log(`round ${round}: idle main thread busy ${(ours * 100).toFixed(3)}% of ` +
      `${kIdleSeconds} s; xterm.js alone ${(alone * 100).toFixed(3)}%`);
    if (ours <= Math.max(alone * kMaxIdleRatio, kIdleFloor)) break;
  }
  assert.ok(ours <= Math.max(alone * kMaxIdleRatio, kIdleFloor),
    `busy ${ours * 100}%, xterm.js alone ${alone * 100}%`);
}, { timeout: 240000 });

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
