// The page for a screen reader: what the colours show said in words, no
// row of only block glyphs read out, and axe-core's rules on every kind of
// screen.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

import { pageTest, title } from './browser.mjs';

const kAxe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
// A row of a picture drawn in text: glyphs of blocks, shades or lines, no
// letter or digit.
const isDrawing = (r) => /[\u2500-\u259f]/u.test(r) && !/[\p{L}\p{N}]/u.test(r);
// The entries of the first menu, by entry number.
const kInfo = [1, 2, 3];

// The accessibility tree's node named like `pattern`, anywhere on the page.
async function spoken(kov, pattern) {
  const tree = await kov.page.accessibility.snapshot({ interestingOnly: false });
  const names = [];
  const walk = (node) => {
    if (node.name) names.push(node.name);
    (node.children ?? []).forEach(walk);
  };
  walk(tree);
  return names.find((n) => pattern.test(n));
}

async function waitSpoken(kov, pattern) {
  for (const end = Date.now() + 10000; ;) {
    const name = await spoken(kov, pattern);
    if (name) return name;
    if (Date.now() > end) throw new Error(`nothing says ${pattern} (last said: "${await kov.said()}")`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

pageTest('the current entry is said after each Down; rows of only block glyphs are not read', async (kov) => {
  await kov.toMainMenu();
  const escape = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  await waitSpoken(kov, new RegExp(`^Info, 1 of 3: ${escape(title(1))}`));
  for (const n of [2, 3, 1]) {
    await kov.key('ArrowDown');
    await waitSpoken(kov, new RegExp(`^Info, ${n} of 3: ${escape(title(kInfo[n - 1]))}`));
  }
  const rows = await kov.spokenRows();
  const blocks = rows.filter(isDrawing);
  assert.deepEqual(blocks, [], 'rows drawn of blocks and lines in the tree');
  // The text rows stay: the toolbar and the panel's titles.
  assert.ok(rows.some((r) => r.includes('Info')), rows.join('\n'));
  assert.ok(rows.some((r) => r.includes(title(1))), rows.join('\n'));
  // An art page says its prompt; a menu its first entry; an article its
  // title and author as it opens.
  await kov.key('Enter');
  await waitSpoken(kov, /^PRESS A KEY$/);
  await kov.type(' ');
  await kov.waitForRowText(49, 'Info');
  await kov.key('ArrowRight');
  await kov.key('ArrowRight');
  await waitSpoken(kov, new RegExp(`^Lit 1, 1 of \\d: ${escape(title(6))}`));
  await kov.key('Enter');
  await waitSpoken(kov, new RegExp(`^${escape(title(6))}, by \\S`));
  // xterm.js's echo of every character written is not read out: a new
  // screen is never "too much output to announce".
  assert.equal(await spoken(kov, /Too much output/), undefined);
});

// axe-core's violations on the page as it stands, by rule and element.
async function violations(kov) {
  await kov.page.addScriptTag({ path: kAxe });
  const found = await kov.page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  return found;
}

pageTest('axe-core finds nothing on the opening, the main menu, an article, an art page and the banner', async (kov) => {
  const found = {};
  found.opening = await violations(kov);
  await kov.toMainMenu();
  found.menu = await violations(kov);
  await kov.key('ArrowRight');
  await kov.key('ArrowRight');
  await kov.waitForText(title(6));
  await kov.key('Enter');
  await kov.waitForText('Read:');
  found.article = await violations(kov);
  await kov.key('Escape');
  await kov.waitForRowText(49, 'Info');
  await kov.key('ArrowLeft');
  await kov.key('ArrowLeft');
  await kov.waitForText(title(1));
  await kov.key('Enter');
  await kov.waitForRowText(25, 'PRESS A KEY');
  found.art = await violations(kov);
  await kov.type(' ');
  await kov.waitForRowText(49, 'Info');
  await kov.key('Escape');
  await kov.waitForText('Choice :');
  await kov.type('n');
  await kov.waitForText('Press any key to continue!');
  await kov.type('x');
  await kov.waitForText('VANTORLIX');
  await kov.waitQuiet();
  found.banner = await violations(kov);
  for (const [screen, list] of Object.entries(found)) {
    assert.deepEqual(list, [], `on the ${screen}`);
  }
});
