// The page's entry: the issue's files loaded with a progress line, or a
// plain error in the page naming the file that failed; then the reader,
// and the service worker that keeps the issue for reading offline (after
// the opening, so that it takes nothing from it).
import { loadIssue, showFailure } from './loading.js';
import { startReader } from './run.js';

try {
  startReader(await loadIssue());
  navigator.serviceWorker?.register('sw.js').catch((e) => console.warn(`not kept offline: ${e.message}`));
} catch (e) {
  showFailure(e);
}
