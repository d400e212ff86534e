// The scan station's page: one document with its own style and script,
// nothing loaded from elsewhere (the station may have no way out of the
// shop's network, and a phone must not fetch fonts or scripts to count).
//
// The page keeps every scan it has not had an answer for in its own
// storage, with the id it made for it, and sends them one at a time, in
// order; a scan whose answer was lost is sent again with the same id and
// the server answers it as before.  The element ids are fixed for tests
// and automation (docs/manual).
#include <string>

#include "app/serve/scan_station.h"

namespace app::serve {
namespace {

// A raw string literal: backslashes reach the browser as written, and the text must not contain
// the closing delimiter before its end. In the script, flush sends queue[0] alone, with the
// sending flag holding back a second call. A network failure, 429 or 5xx keeps the entry and tries
// again after a second; 401 keeps it too and shows the pairing form. Any other answer, refusals
// included, removes it. The entry must be saved before it is sent, and its id must not change
// between attempts, or a repeat would count as a new scan.
constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>RUD Erez scan station</title>
<style>
:root { color-scheme: light; --fg: #1b1f24; --muted: #59636e; --line: #c9d1d9; --accent: #0b5cad;
        --good: #1a7f37; --bad: #b3261e; --bg: #f6f8fa; }
* { box-sizing: border-box; }
body { margin: 0; font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Liberation Sans", sans-serif;
       color: var(--fg); background: var(--bg); font-size: 16px; line-height: 1.35; }
header { display: flex; flex-wrap: wrap; align-items: baseline; justify-content: space-between; gap: 4px 12px;
         padding: 10px 14px; background: #fff; border-bottom: 1px solid var(--line); }
header h1 { margin: 0; font-size: 1.1rem; }
#station-label { color: var(--muted); font-size: .95rem; overflow-wrap: anywhere; }
main { max-width: 44rem; margin: 0 auto; padding: 12px 14px 24px; }
section { background: #fff; border: 1px solid var(--line); border-radius: 8px; padding: 12px; margin-bottom: 12px; }
label { display: block; font-weight: 600; margin: 0 0 4px; }
input, select, button { font: inherit; font-size: 1.1rem; min-height: 44px; border-radius: 6px; }
input, select { width: 100%; padding: 6px 10px; border: 1px solid #8c959f; background: #fff; color: var(--fg); }
input:focus, select:focus, button:focus-visible { outline: 3px solid var(--accent); outline-offset: 1px; }
button { padding: 6px 14px; border: 1px solid var(--accent); background: var(--accent); color: #fff; cursor: pointer; }
button.secondary { background: #fff; color: var(--accent); }
button:disabled { opacity: .5; cursor: default; }
.field { margin-bottom: 10px; }
.row { display: flex; gap: 10px; align-items: flex-end; flex-wrap: wrap; }
.row > .field { flex: 1 1 8rem; }
.row > .field.qty { flex: 1 1 5rem; }
.row > .field.mode { flex: 2 1 9rem; }
.actions { display: flex; gap: 10px; flex-wrap: wrap; }
.actions button { flex: 1 1 9rem; }
#code { font-size: 1.4rem; }
#message { margin: 8px 0 0; color: var(--bad); }
#message:empty { margin: 0; }
#pair-message { min-height: 1.35em; margin: 8px 0 0; color: var(--bad); }
#totals { font-weight: 600; margin: 0 0 8px; }
#status { font-size: .95rem; color: var(--muted); white-space: nowrap; }
#status.offline { color: var(--bad); font-weight: 600; }
#scans { list-style: none; margin: 0; padding: 0; }
#scans li { display: grid; grid-template-columns: minmax(0, 1fr) auto; gap: 0 10px; padding: 8px 0;
            border-top: 1px solid var(--line); }
#scans li:first-child { border-top: 0; }
#scans .sku { font-weight: 600; overflow-wrap: anywhere; }
#scans .qty { text-align: right; white-space: nowrap; }
#scans .desc { color: var(--muted); overflow-wrap: anywhere; }
#scans .result { text-align: right; white-space: nowrap; font-weight: 600; color: var(--good); }
#scans li.refused .result, #scans li.refused .sku { color: var(--bad); }
#scans li.refused .result { white-space: normal; max-width: 12rem; }
#scans li.unsent .result { color: var(--muted); font-weight: 400; }
#scans li.undo .result { color: var(--muted); }
[hidden] { display: none !important; }
#camera-view { position: fixed; inset: 0; background: rgba(0,0,0,.85); display: flex; flex-direction: column;
               align-items: center; justify-content: center; gap: 12px; padding: 12px; z-index: 10; }
#camera-view video { max-width: 100%; max-height: 70vh; border-radius: 8px; background: #000; }
@media (min-width: 720px) {
  #scanner .row > .field.code { flex: 3 1 16rem; }
}
</style>
</head>
<body>
<header>
  <h1>RUD Erez &middot; Scan</h1>
  <span id="station-label"></span>
  <span id="status" role="status" aria-live="polite">online</span>
</header>
<main>
  <section id="pairing" hidden>
    <form id="pair-form" autocomplete="off">
      <p>Enter the pairing code that <code>rud-erez serve</code> shows, and a name for this station.</p>
      <div class="field">
        <label for="pairing-code">Pairing code</label>
        <input id="pairing-code" name="pairing-code" inputmode="numeric" maxlength="8" autocomplete="one-time-code">
      </div>
      <div class="field">
        <label for="station-name">Station name</label>
        <input id="station-name" name="station-name" maxlength="35" placeholder="Aisle 7 phone">
      </div>
      <button id="pair" type="submit">Pair</button>
      <p id="pair-message" role="alert"></p>
    </form>
  </section>

  <section id="scanner" hidden>
    <form id="scan-form" autocomplete="off">
      <div class="row">
        <div class="field code">
          <label for="code">Code</label>
          <input id="code" name="code" autocapitalize="off" autocorrect="off" spellcheck="false" enterkeyhint="send">
        </div>
      </div>
      <div class="row">
        <div class="field qty">
          <label for="quantity">Quantity</label>
          <input id="quantity" name="quantity" inputmode="decimal" value="1">
        </div>
        <div class="field mode">
          <label for="mode">Scan</label>
          <select id="mode" name="mode">
            <option value="add" selected>Add to count</option>
            <option value="set">Set</option>
          </select>
        </div>
      </div>
      <div class="actions">
        <button id="camera" type="button" class="secondary" hidden>Camera</button>
        <button id="undo" type="button" class="secondary">Undo Last Scan</button>
      </div>
      <p id="message" role="alert"></p>
    </form>
  </section>

  <section id="list" hidden>
    <p id="totals"></p>
    <ul id="scans" aria-label="Scans, newest first"></ul>
  </section>
</main>
<div id="camera-view" hidden>
  <video id="camera-video" playsinline muted></video>
  <button id="camera-close" type="button" class="secondary">Close camera</button>
</div>
<script>
(function () {
  'use strict';
  var UNSENT = 'rud-erez-unsent';
  var LISTED = 20;
  var $ = function (id) { return document.getElementById(id); };
  var code = $('code'), quantity = $('quantity'), mode = $('mode');
  var queue = [];
  try { queue = JSON.parse(localStorage.getItem(UNSENT) || '[]'); } catch (e) { queue = []; }
  if (!Array.isArray(queue)) queue = [];
  var rows = [];          // the server's rows, newest first
  var totals = '';
  var online = true;
  var sending = false;
  var retry = null;
  var paired = false;

  function save() { localStorage.setItem(UNSENT, JSON.stringify(queue)); }
  function newId() {
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
  }
  function say(text) { $('message').textContent = text || ''; }

  function api(method, path, body) {
    var init = { method: method, credentials: 'same-origin', cache: 'no-store', headers: {} };
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    return fetch(path, init).then(function (r) {
      return r.text().then(function (t) {
        var data = {};
        try { data = t ? JSON.parse(t) : {}; } catch (e) { data = { error: t }; }
        return { status: r.status, data: data };
      });
    });
  }

  function cell(cls, text) {
    var s = document.createElement('span');
    s.className = cls;
    s.textContent = text;
    return s;
  }
  function item(row, unsent) {
    var li = document.createElement('li');
    li.className = unsent ? 'unsent' : (row.kind === 'undo' ? 'undo' : (row.counted ? 'counted' : 'refused'));
    li.dataset.kind = row.kind;
    li.dataset.sku = row.sku;
    li.dataset.quantity = row.quantity;
    li.dataset.after = unsent ? '' : (row.after || '');
    li.dataset.counted = unsent ? 'unsent' : String(!!row.counted);
    li.appendChild(cell('sku', row.sku));
    li.appendChild(cell('qty', row.quantity));
    li.appendChild(cell('desc', row.description || ''));
    li.appendChild(cell('result', row.text));
    return li;
  }
  function render() {
    var list = $('scans');
    var shown = [];
    for (var i = queue.length - 1; i >= 0 && shown.length < LISTED; --i) {
      var q = queue[i];
      shown.push(item(q.kind === 'undo'
        ? { kind: 'undo', sku: 'Undo', quantity: '', description: '', text: 'waiting to be sent' }
        : { kind: 'scan', sku: q.code, quantity: q.quantity, description: q.mode === 'set' ? 'set' : '',
            text: 'waiting to be sent' }, true));
    }
    for (var k = 0; k < rows.length && shown.length < LISTED; ++k) shown.push(item(rows[k], false));
    list.replaceChildren.apply(list, shown);
    $('totals').textContent = totals;
    var status = $('status');
    status.textContent = (online ? 'online' : 'offline') + (queue.length ? ' \u00b7 ' + queue.length + ' unsent' : '');
    status.className = online ? '' : 'offline';
  }

  function showPairing(text) {
    paired = false;
    $('pairing').hidden = false;
    $('scanner').hidden = true;
    $('list').hidden = true;
    $('station-label').textContent = '';
    $('pair-message').textContent = text || '';
    $('pairing-code').focus();
  }
  function showScanner(station) {
    paired = true;
    $('pairing').hidden = true;
    $('scanner').hidden = false;
    $('list').hidden = false;
    $('station-label').textContent = station;
    code.focus();
  }

  function later() {
    if (retry === null) {
      retry = setTimeout(function () {
        retry = null;
        if (paired) flush(); else refresh().then(flush);
      }, 1000);
    }
  }
  function setOnline(on) {
    if (online !== on) { online = on; render(); }
  }

  function refresh() {
    return api('GET', '/api/scans?last=' + LISTED).then(function (res) {
      setOnline(true);
      if (res.status === 401) { showPairing(); return; }
      if (res.status !== 200) return;
      rows = res.data.scans || [];
      totals = res.data.totals || '';
      if (!paired) showScanner(res.data.station || '');
      else $('station-label').textContent = res.data.station || '';
      render();
    }, function () { setOnline(false); later(); });
  }

  // One scan at a time, oldest first; the next waits for the answer, so
  // scans apply in the order they were made.
  function flush() {
    if (sending || !paired) return;
    if (!queue.length) return;
    sending = true;
    var next = queue[0];
    var body = next.kind === 'undo' ? { id: next.id }
      : { id: next.id, code: next.code, quantity: next.quantity, mode: next.mode };
    api('POST', next.kind === 'undo' ? '/api/undo' : '/api/scans', body).then(function (res) {
      sending = false;
      setOnline(true);
      if (res.status === 401) { showPairing('This browser is not paired any more: enter a new pairing code.'); return; }
      if (res.status >= 500 || res.status === 429) { later(); return; }
      queue.shift();
      save();
      if (res.status === 200) {
        if (res.data.row) rows.unshift(res.data.row);
        if (rows.length > LISTED) rows.length = LISTED;
        if (res.data.totals) totals = res.data.totals;
        if (next.kind === 'undo' && !res.data.undone) say(res.data.reason || 'Nothing was taken back.');
      } else {
        say((next.code ? next.code + ': ' : '') + (res.data.error || 'refused (' + res.status + ')'));
      }
      render();
      if (queue.length) flush(); else refresh();
    }, function () {
      sending = false;
      setOnline(false);
      later();
    });
  }

  function enqueue(entry) {
    entry.id = newId();
    queue.push(entry);
    save();
    render();
    flush();
  }

  function scan(text) {
    var c = text.trim();
    if (!c) return;
    var q = quantity.value.trim() || '1';
    enqueue({ kind: 'scan', code: c, quantity: q, mode: mode.value });
    say('');
    // A typed quantity is for one scan only.
    quantity.value = '1';
  }

  code.addEventListener('keydown', function (e) {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    var text = code.value;
    code.value = '';
    scan(text);
    code.focus();
  });
  // A quantity typed over the 1, not after it.
  quantity.addEventListener('focus', function () { setTimeout(function () { quantity.select(); }, 0); });
  quantity.addEventListener('keydown', function (e) {
    if (e.key === 'Enter') { e.preventDefault(); code.focus(); }
  });
  mode.addEventListener('change', function () { code.focus(); });
  $('scan-form').addEventListener('submit', function (e) { e.preventDefault(); });
  $('undo').addEventListener('click', function () {
    enqueue({ kind: 'undo' });
    code.focus();
  });
  // The Code entry keeps the focus: a scanner types into whatever has it.
  code.addEventListener('blur', function () {
    setTimeout(function () {
      var a = document.activeElement;
      if (paired && $('camera-view').hidden && (!a || a === document.body || !$('scanner').contains(a))) code.focus();
    }, 0);
  });
  document.addEventListener('click', function (e) {
    if (paired && e.target && !e.target.closest('input, select, button')) code.focus();
  });

  $('pair-form').addEventListener('submit', function (e) {
    e.preventDefault();
    var body = { code: $('pairing-code').value.trim(), station: $('station-name').value.trim() };
    $('pair').disabled = true;
    api('POST', '/api/pair', body).then(function (res) {
      $('pair').disabled = false;
      if (res.status === 200) {
        $('pairing-code').value = '';
        showScanner(res.data.station);
        refresh().then(flush);
      } else {
        $('pair-message').textContent = res.data.error || ('refused (' + res.status + ')');
        $('pairing-code').select();
      }
    }, function () {
      $('pair').disabled = false;
      $('pair-message').textContent = 'The station cannot be reached.';
    });
  });

  window.addEventListener('online', function () { flush(); });

  // The camera, where the browser can read bar codes itself.
  if ('BarcodeDetector' in window && navigator.mediaDevices) {
    var camera = $('camera');
    var stream = null, timer = null;
    camera.hidden = false;
    var close = function () {
      if (timer) clearInterval(timer);
      timer = null;
      if (stream) stream.getTracks().forEach(function (t) { t.stop(); });
      stream = null;
      $('camera-view').hidden = true;
      code.focus();
    };
    camera.addEventListener('click', function () {
      var detector = new window.BarcodeDetector();
      navigator.mediaDevices.getUserMedia({ video: { facingMode: 'environment' } }).then(function (s) {
        stream = s;
        var video = $('camera-video');
        video.srcObject = s;
        $('camera-view').hidden = false;
        video.play();
        timer = setInterval(function () {
          detector.detect(video).then(function (found) {
            if (found.length && found[0].rawValue) {
              var value = found[0].rawValue;
              close();
              scan(value);
            }
          }, function () {});
        }, 250);
      }, function (err) { say('The camera cannot be used: ' + err.message); });
    });
    $('camera-close').addEventListener('click', close);
  }

  render();
  refresh().then(flush);
})();
</script>
</body>
</html>
)PAGE";

}  // namespace

// Copies the literal into a string once, at the first call, and hands out the same object from
// then on, so the reference stays valid while the server runs and threads may share it for
// reading. The text is the same for every browser: the station's name, rows and totals reach the
// page later through its /api/scans request, so nothing particular to one station belongs in here.
const std::string& PageHtml() {
  static const std::string page(kPage);
  return page;
}

}  // namespace app::serve
