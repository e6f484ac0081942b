// Input for the program: the pieces that the page's terminal, the touch
// screen and the key strip hand over, queued until the program takes them
// (web/web_backend.cpp's Gather), and the program's waits for them.

// Pieces kept while the program is busy; more are dropped, as a full
// keyboard buffer would.
const kMaxQueued = 256;
// A held piece goes on after this long even if the program never waits
// for input, so that a busy program cannot hold it for ever.
const kHoldAtMost = 250;  // ms

// { bytes, held }: a held piece waits until the program has waited for
// input since it took the piece before it, and so has seen that one.
const queue = [];
let settled = true;  // the program waited for input since it last took a piece
let waiting = null;  // the resolve of the program's wait
let waitTimer = 0;
let holdTimer = 0;

// Where input goes instead of the queue while it is set (the picture on
// show takes any key or click, which goes no further).
export const divert = { to: null };

function wake() {
  if (!waiting) return;
  const resolve = waiting;
  waiting = null;
  clearTimeout(waitTimer);
  resolve();
}

// Whether the program may take the next piece now.
function ready() {
  return queue.length > 0 && (settled || !queue[0].held);
}

function settle() {
  settled = true;
  clearTimeout(holdTimer);
  if (ready()) wake();
}

// Queues `bytes` for the program; `held`: only once the program has
// handled what came before (a press after the move that put the pointer
// where it is).
export function queueInput(bytes, { held = false } = {}) {
  if (divert.to) {
    divert.to();
    return;
  }
  if (queue.length < kMaxQueued) queue.push({ bytes, held });
  if (ready()) wake();
}

export function clearInput() {
  queue.length = 0;
  settled = true;
}

// The next piece of input into `view`; its size, negative when part of
// the piece is left for the next call, 0 when nothing may be taken.
export function take(view) {
  if (!ready()) return 0;
  const piece = queue[0];
  settled = false;
  clearTimeout(holdTimer);
  holdTimer = setTimeout(settle, kHoldAtMost);
  if (piece.bytes.length <= view.length) {
    view.set(piece.bytes);
    queue.shift();
    return piece.bytes.length;
  }
  view.set(piece.bytes.subarray(0, view.length));
  piece.bytes = piece.bytes.subarray(view.length);
  return -view.length;
}

// A zero wait still lets the browser draw and take input: a message to
// ourselves runs after what is pending, without a timer's clamping.
const channel = new MessageChannel();
const yields = [];
channel.port1.onmessage = () => yields.shift()();

// The program's wait: `ms` (negative: until input), `idle` when it waits
// for input with all it was given handled.
export function wait(ms, idle) {
  if (idle) settle();
  return new Promise((resolve) => {
    if (ms === 0) {
      yields.push(resolve);
      channel.port2.postMessage(0);
    } else if (ready()) {
      resolve();
    } else {
      waiting = resolve;
      if (ms > 0) waitTimer = setTimeout(wake, ms);
    }
  });
}
