// The page's side of the game, run before it starts: the command line the
// game gets, the saved progress loaded from IndexedDB into /save (and written
// back after a frame that committed, and when the tab is hidden or left), and
// one tab at a time holding it (Web Locks), since two would both write.
var policecarPage = typeof document !== 'undefined';
var policecarOrigin = typeof location !== 'undefined' ? location.origin : '';
Module.arguments = ['play', '--data-dir', '/save', '--content', '/content', '--content-server',
                    policecarOrigin + '/content/'];
// The figures' page (tests/web/measure.js): `?bench-drive` is `play --bench 10 --bench-drive`, the
// longest level driven by its autopilot, unpaced, on a data folder of its own; it prints its frame rate.
if (typeof location !== 'undefined' && new URLSearchParams(location.search).has('bench-drive')) {
  Module.arguments = ['play', '--bench', '10', '--bench-drive', '--content', '/content', '--content-server',
                      policecarOrigin + '/content/'];
}
if (policecarPage) {
  Module.canvas = document.getElementById('canvas');
  Module.cover = function (id, text) {
    document.getElementById('loading').classList.add('hidden');
    var el = document.getElementById(id);
    if (text) el.textContent = text;
    el.classList.remove('hidden');
  };
  // Copies made, and the count of database writes the last one holds.
  Module.saves = 0;
  Module.savedWrites = 0;
  var saving = false, again = false;
  Module.saveProgress = function () {
    if (saving) { again = true; return; }
    saving = true;
    var writes = Module.ccall('pc_web_writes', 'number', [], []);
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) console.error('saving progress failed: ' + err);
      else { Module.saves++; Module.savedWrites = writes; }
      if (again) { again = false; Module.saveProgress(); }
    });
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module.started) Module.saveProgress();
  });
  window.addEventListener('pagehide', function () { if (Module.started) Module.saveProgress(); });
  Module.onGameEnded = function () { Module.cover('ended'); };
  Module.onRuntimeInitialized = function () {
    Module.started = true;
    document.getElementById('loading').classList.add('hidden');
    Module.canvas.focus();
  };
  Module.onAbort = function (what) { Module.cover('failed', 'The game stopped: ' + what); };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    addRunDependency('saved-progress');
    FS.syncfs(true, function (err) {
      if (err) console.error('loading progress failed: ' + err);
      removeRunDependency('saved-progress');
    });
    if (navigator.locks) {
      addRunDependency('one-tab');
      navigator.locks.request('policecar-save', { ifAvailable: true }, function (lock) {
        if (!lock) {
          Module.refused = true;
          Module.cover('refused');
          return;  // the game never starts in this tab
        }
        removeRunDependency('one-tab');
        return new Promise(function () {});  // held as long as the tab lives
      });
    }
  });
}
