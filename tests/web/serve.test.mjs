// web/serve.mjs as `make web-run` runs it, a program that serves a folder:
// here from a copy in a folder whose path has spaces (as a clone's may),
// serving a folder whose path has them too.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const kWait = 10000;  // ms the server may take to say where it listens

// The address the server prints, or an error when it ends or says nothing.
function address(child) {
  return new Promise((done, fail) => {
    let out = '';
    const timer = setTimeout(() => fail(new Error(`no address after ${kWait} ms: ${out}`)), kWait);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) {
        clearTimeout(timer);
        done(m[1]);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`the server ended (status ${code}) without serving: ${out}`));
    });
  });
}

test('serves a folder from a path with spaces', async () => {
  const base = mkdtempSync(join(tmpdir(), 'kov serve '));
  let server = null;
  try {
    const program = join(base, 'a clone', 'serve.mjs');
    const site = join(base, 'the site');
    mkdirSync(join(base, 'a clone'));
    mkdirSync(site);
    copyFileSync(new URL('../../web/serve.mjs', import.meta.url), program);
    writeFileSync(join(site, 'index.html'), '<p>kov</p>\n');
    writeFileSync(join(base, 'secret.txt'), 'outside\n');
    server = spawn(process.execPath, [program, site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const url = await address(server);

    const page = await fetch(url);
    assert.equal(page.status, 200);
    assert.equal(page.headers.get('content-type'), 'text/html; charset=utf-8');
    assert.equal(await page.text(), '<p>kov</p>\n');
    assert.equal((await fetch(`${url}..%2fsecret.txt`)).status, 404);
    assert.equal((await fetch(`${url}missing.wasm`)).status, 404);
  } finally {
    server?.kill();
    rmSync(base, { recursive: true, force: true });
  }
});
