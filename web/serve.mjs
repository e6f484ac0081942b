// Serves a folder of static files on 127.0.0.1, as any static web host
// would, each compressed where its .br or .gz copy is beside it and the
// browser takes that: `node serve.mjs DIR [PORT]`. The port is PORT (8000 when not
// given) or the next free one; 0 takes any free port. Prints the address.
import { realpathSync } from 'node:fs';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};
const kTries = 100;

// The file a request names inside `root`, or null when it is outside.
function fileFor(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  return file === root || file.startsWith(root + sep) ? file : null;
}

// The compressed copies beside a file, by the encoding a browser asks for,
// in the order they are preferred.
const kEncodings = { br: '.br', gzip: '.gz' };

// The encoding to send `file` in: one `accept` names, with its copy there.
async function encodingFor(file, accept = '') {
  const asked = accept.split(',').map((e) => e.trim().split(';')[0]);
  for (const [encoding, suffix] of Object.entries(kEncodings)) {
    if (!asked.includes(encoding)) continue;
    try {
      if ((await stat(file + suffix)).isFile()) return encoding;
    } catch {
      // no copy in this encoding
    }
  }
  return null;
}

async function handle(root, req, res) {
  const file = fileFor(root, req.url);
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405).end();
    return;
  }
  try {
    if (!file || !(await stat(file)).isFile()) throw new Error('not a file');
    const encoding = await encodingFor(file, req.headers['accept-encoding']);
    const body = await readFile(encoding ? `${file}${kEncodings[encoding]}` : file);
    res.writeHead(200, {
      'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      Vary: 'Accept-Encoding',
      ...(encoding && { 'Content-Encoding': encoding }),
    });
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
  }
}

// Listens on `port` or the next free one; resolves to the server.
export function serve(dir, port = 8000) {
  const root = resolve(dir);
  return new Promise((done, fail) => {
    const server = createServer((req, res) => handle(root, req, res));
    let tries = 0;
    server.on('error', (err) => {
      if (err.code === 'EADDRINUSE' && port !== 0 && ++tries < kTries) {
        server.listen(++port, '127.0.0.1');
      } else {
        fail(err);
      }
    });
    server.on('listening', () => done(server));
    server.listen(port, '127.0.0.1');
  });
}

// Run as a program, not imported: node names the file it started in
// argv[1] as given, and this module by its real path as a URL (where a
// space is %20).
function isMain() {
  try {
    return realpathSync(process.argv[1] ?? '') === fileURLToPath(import.meta.url);
  } catch {
    return false;
  }
}

if (isMain()) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const server = await serve(dir, port === undefined ? 8000 : Number(port));
  console.log(`kov: serving ${resolve(dir)} at http://127.0.0.1:${server.address().port}/`);
}
