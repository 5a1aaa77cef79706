'use strict';
// The browser side of the simulator's panel: the screen by long waits for the next frame,
// the readings by long waits for new ones, keys and controls as small POST requests.

// What a test or a curious user can read from the console: frames shown, the delay of each
// from its realization in the simulator to this page having drawn it, and whether the
// station is gone.
const panel = { frames: 0, shownFrame: -1, latencies: [], stopped: false, readings: null };
window.zibPanel = panel;

const $ = (id) => document.getElementById(id);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function showError(text) { $('error').textContent = text; }

async function post(url) {
  try {
    const res = await fetch(url, { method: 'POST' });
    if (!res.ok) showError((await res.text()).trim());
    else showError('');
    return res.ok;
  } catch (e) {
    showError('the simulator does not answer');
    return false;
  }
}

function shutDown() {
  if (panel.stopped) return;
  panel.stopped = true;
  $('banner').hidden = false;
  $('status').textContent = 'The station has shut down.';
  for (const b of document.querySelectorAll('button, input, select')) b.disabled = true;
}

// ---- the screen ----
const context = $('screen').getContext('2d');
const recent = [];

function noteFrame(realizedMs) {
  const now = performance.timeOrigin + performance.now();
  panel.latencies.push(now - realizedMs);
  if (panel.latencies.length > 5000) panel.latencies.shift();
  recent.push(now);
  while (recent.length > 0 && now - recent[0] > 1000) recent.shift();
}

async function screenLoop() {
  let after = null;
  while (!panel.stopped) {
    let res;
    try {
      res = await fetch(after === null ? '/screen' : '/screen?after=' + after, { cache: 'no-store' });
    } catch (e) {
      await sleep(500);
      continue;  // the readings' loop tells whether the station is gone
    }
    if (res.status === 200) {
      const realized = parseFloat(res.headers.get('X-Frame-Realized'));
      const count = res.headers.get('X-Frame');
      const bitmap = await createImageBitmap(await res.blob());
      context.drawImage(bitmap, 0, 0);
      bitmap.close();
      noteFrame(realized);
      after = count;
      panel.shownFrame = Number(count);
      panel.frames += 1;
    } else if (res.status !== 204) {
      await sleep(500);
    }
  }
}

setInterval(() => {
  if (panel.stopped) return;
  const now = performance.timeOrigin + performance.now();
  while (recent.length > 0 && now - recent[0] > 1000) recent.shift();
  $('status').textContent = 'live · ' + recent.length + ' frames/s · frame ' + panel.shownFrame;
}, 500);

// ---- the readings ----
const mhz = (hz) => (hz / 1e6).toFixed(6) + ' MHz';
const yesNo = (b) => (b ? 'yes' : 'no');

function show(s) {
  panel.readings = s;
  const t = s.trx, a = s.amp, u = s.tuner, f = s.ft817;
  $('trx-a').textContent = mhz(t.freqA);
  $('trx-b').textContent = mhz(t.freqB);
  $('trx-vfo').textContent = t.vfo;
  $('trx-mode').textContent = t.vfo === 'A' ? t.modeA : t.modeB;
  $('trx-tx').textContent = yesNo(t.tx);
  $('trx-stream').textContent = t.streaming ? 'streaming' : 'stopped';
  $('amp-drive').textContent = a.drive.toFixed(1) + ' W';
  $('amp-fwd').textContent = a.forward.toFixed(1) + ' W';
  $('amp-refl').textContent = a.reflected.toFixed(2) + ' W';
  $('amp-swr').textContent = a.swr.toFixed(2);
  $('amp-sink').textContent = a.sink.toFixed(1) + ' °C';
  $('amp-board').textContent = a.board.toFixed(1) + ' °C';
  $('amp-fan').textContent = a.fan + ' %';
  $('amp-current').textContent = a.current.toFixed(2) + ' A';
  $('amp-prot').textContent = '0x' + a.prot.toString(16).padStart(2, '0') + (a.tripped ? ' tripped' : '');
  $('amp-standby').textContent = yesNo(a.standby);
  $('amp-model').textContent = a.model + ' W';
  $('amp-silent').textContent = a.silent ? 'silent' : 'answers';
  $('amp-freq').textContent = a.frequency ? mhz(a.frequency) : '—';
  $('amp-load').textContent = a.tunerLoad ? 'tuner, antenna ' + a.antenna : 'SWR ' + a.loadSwr.toFixed(2);
  $('tun-c').textContent = u.c + ' (' + u.pf + ' pF)';
  $('tun-l').textContent = u.l + ' (' + u.uh.toFixed(2) + ' µH)';
  $('tun-net').textContent = u.network;
  $('tun-ant').textContent = a.antenna + ': ' + a.antennas[a.antenna - 1];
  $('tun-z').textContent = u.antennaR.toFixed(1) + (u.antennaX < 0 ? ' − j' : ' + j') +
      Math.abs(u.antennaX).toFixed(1) + ' Ω';
  $('tun-swr').textContent = u.swr.toFixed(2);
  $('ft-freq').textContent = mhz(f.freq);
  $('ft-state').textContent = (f.silent ? 'silent' : 'answers') + (f.badNibble ? ', bad nibble' : '');
  for (let port = 1; port <= 3; port++) {
    const select = $('ant-' + port);
    if (document.activeElement !== select) select.value = kindOf(a.antennas[port - 1]);
  }
}

async function stationLoop() {
  let seen = '';
  for (;;) {
    let res;
    try {
      res = await fetch('/station?seen=' + seen, { cache: 'no-store' });
    } catch (e) {
      shutDown();  // the simulator has gone: it serves the page only while the station runs
      return;
    }
    if (!res.ok) { await sleep(1000); continue; }
    seen = res.headers.get('X-Version') || '';
    const s = await res.json();
    show(s);
    if (!s.running) { shutDown(); return; }
  }
}

// ---- the keys ----
// Presses and releases go out one after the other, so that a release never overtakes its press.
let keyChain = Promise.resolve();
const held = new Set();

function sendKey(n, down) {
  keyChain = keyChain.then(() => post('/key?n=' + n + '&down=' + (down ? 1 : 0)));
}
function buttonOf(n) { return document.querySelector('.key[data-key="' + n + '"]'); }
function press(n) {
  if (held.has(n) || panel.stopped) return;
  held.add(n);
  buttonOf(n).classList.add('down');
  sendKey(n, true);
}
function release(n) {
  if (!held.has(n)) return;
  held.delete(n);
  buttonOf(n).classList.remove('down');
  sendKey(n, false);
}
function releaseAll() { for (const n of [...held]) release(n); }

for (const b of document.querySelectorAll('.key')) {
  const n = Number(b.dataset.key);
  b.addEventListener('pointerdown', (e) => { b.setPointerCapture(e.pointerId); press(n); });
  for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    b.addEventListener(end, () => release(n));
  }
  b.addEventListener('contextmenu', (e) => e.preventDefault());
}

// The soft-key boxes on the screen itself work as the buttons under them.
function keyAt(x, y) {
  if (y < 420) return 0;
  if (x >= 665) return 6;
  return x % 133 <= 130 ? Math.floor(x / 133) + 1 : 0;
}
let screenKey = 0;
$('screen').addEventListener('pointerdown', (e) => {
  const box = e.currentTarget.getBoundingClientRect();
  screenKey = keyAt((e.clientX - box.left) * 800 / box.width, (e.clientY - box.top) * 480 / box.height);
  if (screenKey === 0) return;
  e.currentTarget.setPointerCapture(e.pointerId);
  press(screenKey);
});
for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
  $('screen').addEventListener(end, () => { if (screenKey !== 0) release(screenKey); screenKey = 0; });
}

function typing(e) { return e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement; }
window.addEventListener('keydown', (e) => {
  if (typing(e) || e.repeat || e.key < '1' || e.key > '6' || e.key.length !== 1) return;
  e.preventDefault();
  press(Number(e.key));
});
window.addEventListener('keyup', (e) => {
  if (e.key >= '1' && e.key <= '6' && e.key.length === 1) release(Number(e.key));
});
// A key must not stay down because the page lost the pointer or the keyboard.
window.addEventListener('blur', releaseAll);
// A page going away cannot wait for its requests: the browser sends these on its own.
window.addEventListener('pagehide', () => {
  for (const n of held) navigator.sendBeacon('/key?n=' + n + '&down=0', '');
  held.clear();
});

for (const b of document.querySelectorAll('[data-console]')) {
  b.addEventListener('click', () => post('/console?key=' + b.dataset.console));
}

// ---- the simulated station ----
function control(peer, action) {
  return post('/control?peer=' + peer + '&action=' + encodeURIComponent(action));
}
function hzOf(text) {
  const value = parseFloat(String(text).replace(',', '.'));
  return Number.isFinite(value) && value > 0 ? Math.round(value * 1e6) : 0;
}

const bands = [['160m', 1.84], ['80m', 3.6], ['60m', 5.36], ['40m', 7.1], ['30m', 10.12],
  ['20m', 14.2], ['17m', 18.1], ['15m', 21.2], ['12m', 24.94], ['10m', 28.5], ['6m', 50.15]];
for (const [name, frequency] of bands) {
  const b = document.createElement('button');
  b.textContent = name;
  b.title = frequency + ' MHz';
  b.addEventListener('click', () => control('trx', 'freq=' + Math.round(frequency * 1e6)));
  $('bands').appendChild(b);
}
$('tune-form').addEventListener('submit', (e) => {
  e.preventDefault();
  const hz = hzOf($('tune-mhz').value);
  if (hz === 0) { showError('type a frequency in MHz, e.g. 7.1'); return; }
  control('trx', 'freq=' + hz);
});
$('trx-mode-set').addEventListener('click', () => control('trx', 'mode=' + $('trx-mode-code').value));
$('carrier-form').addEventListener('submit', (e) => {
  e.preventDefault();
  control('amp', 'carrier=' + $('carrier-w').value);
});
$('unkey').addEventListener('click', () => control('amp', 'carrier=0'));
$('load-set').addEventListener('click', () => control('amp', 'swr=' + $('load-swr').value));
$('prot-raise').addEventListener('click', () => control('amp', 'protect=' + $('prot-bit').value));
$('ft-form').addEventListener('submit', (e) => {
  e.preventDefault();
  const hz = hzOf($('ft-mhz').value);
  if (hz === 0) { showError('type a frequency in MHz'); return; }
  control('ft817', 'freq=' + hz);
});
for (const [attribute, peer] of [['data-trx', 'trx'], ['data-amp', 'amp'], ['data-ft817', 'ft817']]) {
  for (const b of document.querySelectorAll('[' + attribute + ']')) {
    b.addEventListener('click', () => control(peer, b.getAttribute(attribute)));
  }
}

const kinds = [['vertical', 'short vertical'], ['dipole', '40 m dipole'], ['wire', '25 m long wire']];
function kindOf(name) { const k = kinds.find((pair) => pair[1] === name); return k ? k[0] : ''; }
for (let port = 1; port <= 3; port++) {
  const label = document.createElement('label');
  label.textContent = 'antenna ' + port + ' ';
  const select = document.createElement('select');
  select.id = 'ant-' + port;
  for (const [value, name] of kinds) select.add(new Option(name, value));
  select.addEventListener('change', () => control('antenna', port + '=' + select.value));
  label.appendChild(select);
  $('antennas').appendChild(label);
}

screenLoop();
stationLoop();
