// The page when its files come slowly, wrongly or not at all, and when the
// program fails inside: it always says what is happening.
import assert from 'node:assert/strict';

import { pageTest, sleep, title } from './browser.mjs';

// What the page shows of itself: the progress line and a failure.
function notices(kov) {
  return kov.page.evaluate(() => {
    const text = (id) => {
      const e = document.getElementById(id);
      return e && !e.hidden ? e.textContent : null;
    };
    return { status: text('status'), failure: text('failure'), again: !document.getElementById('again').hidden };
  });
}

async function waitForNotice(kov, what, check, ms = 15000) {
  for (const end = Date.now() + ms; ;) {
    const n = await notices(kov);
    if (check(n)) return n;
    if (Date.now() > end) throw new Error(`no ${what}: ${JSON.stringify(n)}`);
    await sleep(20);
  }
}

// A file answered wrongly, and what the page must then say: the file, what
// went wrong, what the host must do.
const kFailures = [
  { file: 'kov.wasm', status: 404, says: [/kov\.wasm/, /404/, /every file of the web folder/] },
  { file: 'kov.data', status: 404, says: [/kov\.data/, /404/, /every file of the web folder/] },
  { file: 'kov-vga8x16.woff2', status: 404, says: [/kov-vga8x16\.woff2/, /404/] },
  { file: 'xterm.mjs', status: 404, says: [/xterm\.mjs/, /404/, /every file of the web folder/] },
  { file: 'kov.wasm', status: 200, type: 'text/html', body: '<!doctype html><p>Not here',
    says: [/kov\.wasm/, /not a WebAssembly program/, /application\/wasm/] },
  { file: 'xterm.mjs', status: 200, type: 'text/plain', body: 'export {}',
    says: [/xterm\.mjs/, /text\/plain/, /text\/javascript/] },
];

pageTest('a file that fails to load is named in the page, with what the host must do', async (kov) => {
  let failing = null;
  await kov.page.setCacheEnabled(false);
  await kov.page.setRequestInterception(true);
  kov.page.on('request', (r) => {
    if (failing && r.url().endsWith(`/${failing.file}`)) {
      r.respond({ status: failing.status, contentType: failing.type ?? 'text/plain',
        body: failing.body ?? 'not found\n' });
    } else {
      r.continue();
    }
  });
  for (const f of kFailures) {
    failing = f;
    await kov.page.goto(kov.url);
    const n = await waitForNotice(kov, `the failure of ${f.file}`, (s) => s.failure);
    for (const re of f.says) assert.match(n.failure, re, `${f.file} ${f.status}`);
    assert.equal(n.status, null, 'the progress line stays beside the failure');
  }
  kov.errors.length = 0;  // the failed loads' own errors
}, { opening: false });

pageTest('a slow load shows its progress until the opening question', async (kov) => {
  const cdp = await kov.page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 40, downloadThroughput: 40 * 1024, uploadThroughput: 40 * 1024,
  });
  await kov.page.goto(kov.url, { waitUntil: 'domcontentloaded' });
  const seen = new Set();
  for (const end = Date.now() + 40000; ;) {
    const n = await notices(kov);
    const m = n.status?.match(/Loading the issue: (\d+) of (\d+) KB/);
    if (m) seen.add(Number(m[1]));
    if ((await kov.rows()).some((r) => r.includes('Choice:'))) break;
    assert.ok(Date.now() < end, `no opening question: ${JSON.stringify(n)}`);
    await sleep(50);
  }
  assert.ok(seen.size >= 3, `progress seen at ${[...seen]} KB`);
  assert.equal((await notices(kov)).status, null, 'the progress line gone');
}, { opening: false, timeout: 90000 });

// The picture entry's file, as the page fetches it, replaced by a GIF that
// declares 4096x4096 pixels and holds none.
async function withHugeGif(kov) {
  const side = [0x00, 0x10];  // 4096, little-endian
  const gif = Buffer.from([
    ...Buffer.from('GIF89a'), ...side, ...side, 0x80, 0, 0,  // a 2-colour table
    0, 0, 0, 255, 255, 255,
    0x2c, 0, 0, 0, 0, ...side, ...side, 0,  // the image, 4096x4096
    2, 1, 0x2c, 0,  // LZW: a clear code and the end, no pixel
    0x3b,
  ]);
  await kov.page.setRequestInterception(true);
  kov.page.on('request', (r) =>
    r.url().endsWith('/KOV4.DAT') ? r.respond({ status: 200, body: gif }) : r.continue());
}

async function openPicture(kov) {
  await kov.openPage();
  await kov.toMainMenu();
  await kov.key('ArrowRight');
  await kov.waitForText(title(4));
  await kov.key('Enter');
}

pageTest('a GIF declaring 4096x4096 is refused as by the picture viewer; the menu goes on', async (kov) => {
  await withHugeGif(kov);
  const messages = [];
  kov.page.on('console', (m) => messages.push(m.text()));
  await openPicture(kov);
  await kov.waitFor('the picture viewer\'s message', () => messages.some((m) => m.startsWith('KOV2.DAT: KOV4.DAT: ')));
  await kov.waitForRowText(49, 'Info');
  assert.equal(await kov.page.$eval('#picture', (c) => c.hidden), true);
  await kov.key('ArrowDown');
  await kov.key('Enter');
  await kov.waitForRowText(3, title(5));
  assert.equal((await notices(kov)).failure, null);
}, { opening: false });

pageTest('a picture answered 404 or damaged is named in the page, and the menu goes on', async (kov) => {
  let answer = { status: 404, body: 'not found\n' };
  await kov.page.setRequestInterception(true);
  kov.page.on('request', (r) => (r.url().endsWith('/KOV4.DAT')
    ? r.respond({ ...answer, contentType: 'text/html' }) : r.continue()));
  await openPicture(kov);
  let n = await waitForNotice(kov, 'the 404 told', (s) => s.failure);
  assert.match(n.failure, /KOV4\.DAT could not be shown: the server answered 404/);
  assert.match(n.failure, /every file of the web folder/);
  await kov.waitForRowText(49, 'Info');
  // The next key takes the notice away and moves the menu.
  await kov.key('ArrowDown');
  await kov.waitForText(title(5));
  assert.equal((await notices(kov)).failure, null);
  // A page of HTML where the picture should be: the picture viewer's words.
  answer = { status: 200, body: '<!doctype html><p>Not here' };
  await kov.key('ArrowUp');
  await kov.key('Enter');
  n = await waitForNotice(kov, 'the damaged picture told', (s) => s.failure);
  assert.match(n.failure, /KOV4\.DAT could not be shown: /);
  await kov.waitForRowText(49, 'Info');
}, { opening: false });

pageTest('a failure inside the program is told, and Read again starts afresh', async (kov) => {
  // A browser that gives the program no more memory than it starts with.
  await kov.page.evaluateOnNewDocument(() => {
    WebAssembly.Memory.prototype.grow = () => {
      throw new RangeError('no more memory here');
    };
  });
  await withHugeGif(kov);
  await openPicture(kov);
  const n = await waitForNotice(kov, 'the failure told', (s) => s.failure && s.again);
  assert.match(n.failure, /The reader stopped/);
  // The program's abort, which the browser reports on its own time.
  await kov.waitFor('the abort reported', () => kov.errors.some((e) => /Abort/.test(e)));
  kov.errors.length = 0;
  await kov.page.click('#again');
  await kov.waitFor('a fresh opening question', (rows) =>
    rows.length === 25 && rows.some((r) => r.includes('Choice:')));
  assert.equal((await notices(kov)).failure, null);
  await kov.toMainMenu();
}, { opening: false });
