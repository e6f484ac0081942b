// The page's entry: the issue's files loaded with a progress line, or a
// plain error in the page naming the file that failed; then the reader.
import { loadIssue, showFailure } from './loading.js';
import { startReader } from './run.js';

try {
  startReader(await loadIssue());
} catch (e) {
  showFailure(e);
}
