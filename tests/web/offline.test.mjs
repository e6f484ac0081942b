// The page like a disk: once visited, it opens and reads with the server
// gone, from the service worker's copies; a new build replaces them.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { pageTest, title } from './browser.mjs';

// Waits until the service worker has kept the files and serves the page.
async function kept(kov) {
  await kov.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r));
    }
  });
}

pageTest('with the server stopped after a first visit, a reload opens the issue and an article', async (kov) => {
  await kov.page.setBypassServiceWorker(false);
  await kov.openPage();
  await kept(kov);
  await new Promise((r) => {
    kov.server.close(r);
    kov.server.closeAllConnections();
  });
  kov.server = null;
  await kov.page.reload();
  await kov.waitForText('Choice:');
  await kov.toMainMenu();
  await kov.key('ArrowRight');
  await kov.key('ArrowRight');
  await kov.waitForText(title(6));
  await kov.key('Enter');
  await kov.waitForText('Read:');
  assert.ok((await kov.rows()).some((r) => r.includes(title(6))));
  // The picture too, which the first visit never opened.
  await kov.key('Escape');
  await kov.waitForRowText(49, 'Info');
  await kov.key('ArrowLeft');
  await kov.waitForText(title(4));
  await kov.key('Enter');
  await kov.page.waitForFunction(() => !document.getElementById('picture').hidden, { timeout: 10000 });
}, { opening: false });

pageTest('a new build replaces the files kept from the one before', async (kov) => {
  // The build served from a copy, whose page.css then changes.
  const dir = mkdtempSync(join(tmpdir(), 'kov-build-'));
  try {
    cpSync(process.env.KOV_WEB_DIR, dir, { recursive: true });
    const { serve } = await import('../../web/serve.mjs');
    await new Promise((r) => kov.server.close(r));
    kov.server = await serve(dir, Number(new URL(kov.url).port));
    await kov.page.setBypassServiceWorker(false);
    await kov.openPage();
    await kept(kov);
    const css = readFileSync(join(dir, 'page.css'), 'utf8');
    writeFileSync(join(dir, 'page.css'), `${css}\n/* the next build */\n`);
    for (const f of ['page.css.br', 'page.css.gz']) rmSync(join(dir, f));
    const sw = readFileSync(join(dir, 'sw.js'), 'utf8');
    writeFileSync(join(dir, 'sw.js'), sw.replace(/const kVersion = '[^']*'/, "const kVersion = 'next'"));
    for (const f of ['sw.js.br', 'sw.js.gz']) rmSync(join(dir, f));
    // The browser looks for a new worker at a navigation.
    await kov.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      await registration.update();
    });
    await kov.page.waitForFunction(async () => (await caches.keys()).some((k) => k.endsWith(' next')),
      { timeout: 10000 });
    await kov.page.waitForFunction(async () => (await caches.keys()).length === 1, { timeout: 10000 });
    await kov.page.reload();
    await kov.waitForText('Choice:');
    const served = await kov.page.evaluate(async () => (await fetch('page.css')).text());
    assert.match(served, /the next build/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}, { opening: false });
