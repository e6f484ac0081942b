// The page for a screen reader: what the program announces (the current
// entry, the article opened, a prompt) said through a polite live region;
// rows of only block, shade and line glyphs (pictures drawn in text, a
// panel's edges) kept out of the accessibility tree, text rows in it. xterm.js's
// own live region, which reads out every character written, is silenced:
// the program redraws whole screens, which it could only announce as "too
// much output".

// A row of pictures drawn in text: no letter or digit, and some of
// U+2500-U+259F (box drawing, the half and quarter blocks, the full block,
// the shades), whatever dots or stars lie between them.
const isDrawing = (text) => /[\u2500-\u259f]/u.test(text) && !/[\p{L}\p{N}]/u.test(text);

// Once `term` is open: returns the function that says a line.
export function attachSpeech(term, region) {
  const echo = term.element.querySelector('.live-region');
  echo?.setAttribute('aria-live', 'off');
  echo?.setAttribute('aria-hidden', 'true');

  const tree = term.element.querySelector('.xterm-accessibility-tree');
  const hideBlockRows = () => {
    for (const row of tree.children) {
      const blocks = isDrawing(row.textContent);
      if (blocks !== (row.getAttribute('aria-hidden') === 'true')) {
        if (blocks) row.setAttribute('aria-hidden', 'true');
        else row.removeAttribute('aria-hidden');
      }
    }
  };
  // The rows change their text, never their attributes, as xterm.js draws.
  new MutationObserver(hideBlockRows).observe(tree, { childList: true, subtree: true, characterData: true });
  hideBlockRows();

  return (text) => {
    // The same line again is still a change, so that it is said again.
    region.textContent = region.textContent === text ? `${text}\u00a0` : text;
  };
}
