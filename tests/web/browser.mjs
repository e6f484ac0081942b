// The browser harness of the web tests: build/web/ served from 127.0.0.1,
// Debian's chromium driven headless through puppeteer-core, and the
// screen read back from the page's accessibility tree, as a screen reader
// reads it. Each test gets a fresh browser; a failing one leaves a
// screenshot beside the test log.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import puppeteer from 'puppeteer-core';

import { serve } from '../../web/serve.mjs';

const kWebDir = process.env.KOV_WEB_DIR;
const kShotDir = process.env.KOV_SHOT_DIR ?? process.cwd();
const kChromium = process.env.KOV_CHROMIUM ?? '/usr/bin/chromium';
export const kViewport = { width: 1280, height: 720 };
const kPoll = 20;  // ms between looks at the screen
export const kWait = 10000;  // ms a wait may take before it fails

const kFlags = [
  '--headless',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The entry titles by entry number, from the list the build makes.
const kTitles = new Map(
  readFileSync(process.env.KOV_ENTRIES, 'utf8')
    .split('\n')
    .map((line) => line.match(/^(\d+)\t[a-z]+\t(.*)$/))
    .filter(Boolean)
    .map((m) => [Number(m[1]), m[2]]),
);
export function title(entry) {
  const t = kTitles.get(entry);
  if (!t) throw new Error(`no title for entry ${entry} in ${process.env.KOV_ENTRIES}`);
  return t;
}

// With KOV_PAGE_TEST=N only the Nth test of the file (from 1, in the
// file's order) is defined, so that the build can run each as its own
// entry, side by side with the others.
const kOnlyTest = Number(process.env.KOV_PAGE_TEST ?? 0);
let testsDefined = 0;
process.on('exit', () => {
  if (testsDefined < kOnlyTest) {
    console.error(`KOV_PAGE_TEST=${kOnlyTest}, but the file defines ${testsDefined} tests`);
    process.exitCode = 1;
  }
});

// A test of the page: `body` gets a Kov for a page already at the opening
// question (unless `opening: false`).
export function pageTest(name, body, { opening = true, timeout = 60000 } = {}) {
  testsDefined += 1;
  if (kOnlyTest && testsDefined !== kOnlyTest) return;
  test(name, { timeout }, async () => {
    const kov = await Kov.launch();
    try {
      if (opening) await kov.openPage();
      await body(kov);
      if (kov.errors.length) throw new Error(`errors on the page: ${kov.errors.join('; ')}`);
    } catch (e) {
      const file = join(kShotDir, `${name.replace(/[^A-Za-z0-9]+/g, '_')}.png`);
      await kov.page?.screenshot({ path: file }).catch(() => {});
      console.error(`screenshot: ${file}\nscreen:\n${await kov.dump().catch(() => '')}`);
      throw e;
    } finally {
      await kov.close();
    }
  });
}

export class Kov {
  static async launch() {
    if (!kWebDir) throw new Error('KOV_WEB_DIR names no folder to serve');
    const kov = new Kov();
    kov.server = await serve(kWebDir, 0);
    kov.url = `http://127.0.0.1:${kov.server.address().port}/`;
    kov.profile = mkdtempSync(join(tmpdir(), 'kov-chromium-'));
    const args = [...kFlags, `--user-data-dir=${kov.profile}`];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    kov.browser = await puppeteer.launch({
      executablePath: kChromium,
      headless: true,
      args,
      defaultViewport: kViewport,
    });
    kov.page = await kov.browser.newPage();
    // Every request goes to the server (where a test answers some itself),
    // not to the service worker's copies; the offline test turns this off.
    await kov.page.setBypassServiceWorker(true);
    kov.errors = [];
    kov.page.on('pageerror', (e) => kov.errors.push(e.message));
    return kov;
  }

  async close() {
    await this.browser?.close().catch(() => {});
    await new Promise((r) => this.server?.close(r) ?? r());
    if (this.profile) rmSync(this.profile, { recursive: true, force: true });
  }

  // Navigates and waits for the opening question.
  async openPage() {
    await this.page.goto(this.url);
    await this.waitForText('Choice:');
  }

  // The rows a screen reader is given, as the accessibility tree has them
  // (row 1 first; rows of only block glyphs are left out).
  async spokenRows() {
    const root = await this.page.$('.xterm-accessibility-tree');
    if (!root) return [];
    const tree = await this.page.accessibility.snapshot({ root, interestingOnly: false });
    const text = (node) =>
      node.role === 'StaticText' ? node.name : (node.children ?? []).map(text).join('');
    return (tree?.children ?? []).filter((n) => n.role === 'listitem').map(text);
  }

  // The screen's rows: the accessibility tree's, with the rows it leaves
  // out (only block glyphs) in their places as the page has them.
  async rows() {
    for (;;) {
      const hidden = () => this.page.$$eval('.xterm-accessibility-tree > *', (rows) =>
        rows.map((r) => (r.getAttribute('aria-hidden') === 'true' ? r.textContent : null)));
      const before = JSON.stringify(await hidden());
      const spoken = await this.spokenRows();
      const left = JSON.parse(before);
      // A row hidden or shown meanwhile: look again.
      if (JSON.stringify(await hidden()) !== before) continue;
      if (left.filter((r) => r === null).length !== spoken.length) continue;
      return left.map((r) => r ?? spoken.shift());
    }
  }

  // What the page's live region has said last.
  said() {
    return this.page.$eval('#said', (e) => e.textContent.trim());
  }

  // The rows as drawn on the page, which the accessibility tree follows
  // within a second.
  drawnText() {
    return this.page.$eval('.xterm-rows', (e) => e.textContent);
  }

  async row(n) {
    return (await this.rows())[n - 1] ?? '';
  }

  async dump() {
    return (await this.rows()).map((r, i) => `${String(i + 1).padStart(2)}|${r}`).join('\n');
  }

  // Waits until `check(rows)` holds; fails naming `what`.
  async waitFor(what, check, ms = kWait) {
    const end = Date.now() + ms;
    for (;;) {
      const rows = await this.rows();
      if (check(rows)) return rows;
      if (Date.now() > end) throw new Error(`no ${what} within ${ms} ms`);
      await sleep(kPoll);
    }
  }

  waitForText(text, ms) {
    return this.waitFor(`"${text}" on screen`, (rows) => rows.some((r) => r.includes(text)), ms);
  }

  waitForRowText(n, text, ms) {
    return this.waitFor(`"${text}" on row ${n}`, (rows) => (rows[n - 1] ?? '').includes(text), ms);
  }

  // Waits until the screen has not changed for `ms`.
  async waitQuiet(ms = 300) {
    let last = '';
    let since = Date.now();
    const end = Date.now() + kWait;
    while (Date.now() - since < ms) {
      const now = (await this.rows()).join('\n');
      if (now !== last) {
        last = now;
        since = Date.now();
      }
      if (Date.now() > end) throw new Error('the screen does not settle');
      await sleep(kPoll);
    }
  }

  // The frame of the screen on the page, in CSS pixels.
  frame() {
    return this.page.$eval('#frame', (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
  }

  // The middle of a cell (1-based) on the page.
  async cellPoint(col, row) {
    const f = await this.frame();
    const rows = (await this.rows()).length;
    return {
      x: f.left + ((col - 0.5) * f.width) / 80,
      y: f.top + ((row - 0.5) * f.height) / rows,
    };
  }

  async hover(col, row) {
    const p = await this.cellPoint(col, row);
    await this.page.mouse.move(p.x, p.y, { steps: 2 });
  }

  async click(col, row) {
    await this.hover(col, row);
    await this.page.mouse.down();
    await sleep(30);
    await this.page.mouse.up();
  }

  key(name) {
    return this.page.keyboard.press(name);
  }

  type(text) {
    return this.page.keyboard.type(text);
  }

  // Row and column of the first row holding `text`, or null.
  async find(text) {
    const rows = await this.rows();
    const i = rows.findIndex((r) => r.includes(text));
    return i < 0 ? null : { row: i + 1, col: rows[i].indexOf(text) + 1 };
  }

  // Yes to the opening question; waits for the main menu and its toolbar.
  async toMainMenu() {
    await this.type('y');
    await this.waitForRowText(49, 'Info');
    await this.waitQuiet();
  }
}
