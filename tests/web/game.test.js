// The browser build in Debian's headless Chromium (software GL): the page
// draws the menu, a level is driven by touch to its end (two fingers at once), the house
// video plays, the coins survive a reload and the browser killed, and a second tab of the
// game is refused.
// Needs build/web (scripts/web.sh); run by ./test, or `node --test tests/web`.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { roadLine, driveByTouch } = require('./drive');

const root = path.resolve(__dirname, '..', '..');
const chromiumPath = process.env.PC_CHROMIUM || '/usr/bin/chromium';
// A bound on each wait, so that a broken build fails instead of hanging; no test waits for a time.
const kLimit = 120000;
// A level driven takes as many frames as its game time, which a loaded 2-core machine draws slowly.
const kDrive = 15 * 60000;

let server;
let base;

before(async () => {
  assert.ok(fs.existsSync(path.join(root, 'build', 'web', 'policecar.wasm')), 'build/web has no game: run ./run web once');
  server = spawn('/usr/bin/python3', [path.join(root, 'scripts', 'web_serve.py'), '--port', '0'],
                 { stdio: ['ignore', 'pipe', 'inherit'] });
  base = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/(http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error('the server exited with ' + code)));
  });
});

after(() => { if (server) server.kill(); });

// A desktop's window, or a phone's screen held in landscape.
const kDesktop = { width: 1280, height: 720 };
const kPhone = { width: 844, height: 390 };

async function launch(userDataDir, viewport = kDesktop) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath,
    headless: true,
    viewport,
    hasTouch: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'],
  });
}

function freshProfile() { return fs.mkdtempSync(path.join(os.tmpdir(), 'policecar-web-')); }

async function state(page, prefKey = '') {
  return page.evaluate((key) => JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], [key])), prefKey);
}

async function rects(page) {
  return page.evaluate(() => JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], [])));
}

// Opens the game and waits until its menu is drawn.
async function openMenu(context) {
  const page = context.pages()[0] || await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.started, null, { timeout: kLimit });
  await page.waitForFunction(() => {
    const s = JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], ['']));
    const r = JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], []));
    return s.scene === 'MainMenu' && Object.keys(r).some((p) => p.startsWith('Canvas/'));
  }, null, { timeout: kLimit });
  return page;
}

// Waits until the object at `objectPath` is drawn and has stopped growing in (its rect the
// same two frames running), and answers its centre, or its rect [x, y, width, height].
async function drawnCentre(page, objectPath) {
  const [x, y, w, h] = await drawnRect(page, objectPath);
  return { x: x + w / 2, y: y + h / 2 };
}

async function drawnRect(page, objectPath) {
  return page.evaluate(([p, limit]) => new Promise((resolve, reject) => {
    let last = '';
    const give = setTimeout(() => reject(new Error(p + ' was not drawn at rest')), limit);
    const look = () => {
      const r = JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], []))[p];
      const now = r && r[2] > 0 && r[3] > 0 ? JSON.stringify(r) : '';
      if (now && now === last) {
        clearTimeout(give);
        resolve(r);
        return;
      }
      last = now;
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }), [objectPath, kLimit]);
}

// Touches on the game's canvas as a phone sends them: `changed` are the fingers that went
// down, moved or lifted, `down` every finger on the screen after the event.
async function touch(page, type, changed, down) {
  await page.evaluate(([kind, changedPoints, downPoints]) => {
    const canvas = Module.canvas;
    const make = (p) => new Touch({ identifier: p.id, target: canvas, clientX: p.x, clientY: p.y, pageX: p.x,
                                    pageY: p.y, screenX: p.x, screenY: p.y, radiusX: 4, radiusY: 4, force: 1 });
    canvas.dispatchEvent(new TouchEvent(kind, {
      bubbles: true, cancelable: true, touches: downPoints.map(make), targetTouches: downPoints.map(make),
      changedTouches: changedPoints.map(make),
    }));
  }, [type, changed, down]);
}

async function tap(page, objectPath) {
  const finger = { ...(await drawnCentre(page, objectPath)), id: 1 };
  // An ad over the screens takes the touches: the finger waits for its end, as a player's does.
  await page.waitForFunction(() => !JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], [''])).ad, null,
                             { timeout: kLimit });
  await touch(page, 'touchstart', [finger], [finger]);
  await waitFrames(page, 2);
  await touch(page, 'touchend', [finger], []);
  await waitFrames(page, 2);
}

async function waitFrames(page, n) {
  await page.evaluate((count) => new Promise((resolve) => {
    let left = count;
    const step = () => (--left <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

// Waits until the store has committed every change and a copy to IndexedDB holds the commit.
async function waitSaved(page) {
  await page.waitForFunction(() => !JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], [''])).unsaved,
                             null, { timeout: kLimit });
  const writes = await page.evaluate(() => Module.ccall('pc_web_writes', 'number', [], []));
  await page.waitForFunction((n) => Module.savedWrites >= n, writes, { timeout: kLimit });
}

async function claimWelcomeCoins(page) {
  await tap(page, 'DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton');
  await page.waitForFunction(() => {
    const s = JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], ['InGameCoins']));
    return Number(s.pref) === 500;
  }, null, { timeout: kLimit });
  await waitSaved(page);
}

test('the page draws the menu: a picture of many colours, not a blank canvas', async () => {
  const context = await launch(freshProfile());
  try {
    const page = await openMenu(context);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true, 'the server sends COOP and COEP');
    await drawnCentre(page, 'DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton');
    await drawnCentre(page, 'Canvas/CarSelection/BackButton');
    const shot = await page.screenshot({ path: path.join(root, 'build', 'web', 'menu.png') });
    const colours = await page.evaluate(async (b64) => {
      const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
      const bitmap = await createImageBitmap(blob);
      const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      c.drawImage(bitmap, 0, 0);
      const px = c.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const seen = new Set();
      for (let i = 0; i < px.length; i += 4 * 7) seen.add((px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3));
      return seen.size;
    }, shot.toString('base64'));
    assert.ok(colours > 50, `the menu shows ${colours} colours`);
    const r = await rects(page);
    assert.ok('Canvas/Title' in r, 'the title is drawn');
  } finally {
    await context.close();
  }
});

// The browser of a profile, killed as the system kills it: no page is told.
function killBrowser(profile) {
  const pid = Number(execFileSync('pgrep', ['-o', '-f', '--', '--user-data-dir=' + profile]).toString().trim());
  process.kill(pid, 'SIGKILL');
  return new Promise((resolve) => {
    const gone = () => { try { process.kill(pid, 0); setImmediate(gone); } catch { resolve(); } };
    gone();
  });
}

test('coins survive a reload, and the browser killed with the game running', async () => {
  const profile = freshProfile();
  let context = await launch(profile);
  try {
    let page = await openMenu(context);
    await claimWelcomeCoins(page);

    await page.reload();
    await openMenu(context);
    assert.equal(Number((await state(page, 'InGameCoins')).pref), 500, 'coins after a reload');
    assert.ok(!('DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton' in await rects(page)),
              'the welcome gift is not offered again');
    await waitSaved(page);
    await killBrowser(profile);
    await context.close().catch(() => {});

    context = await launch(profile);
    page = await openMenu(context);
    assert.equal(Number((await state(page, 'InGameCoins')).pref), 500, 'coins after the browser was killed');
  } finally {
    await context.close();
  }
});

test('a second tab of the game is refused while the first holds the saved progress', async () => {
  const context = await launch(freshProfile());
  try {
    await openMenu(context);
    const second = await context.newPage();
    await second.goto(base);
    await second.waitForFunction(() => typeof Module !== 'undefined' && Module.refused === true, null,
                                 { timeout: kLimit });
    assert.equal(await second.isVisible('#refused'), true);
    assert.match(await second.textContent('#refused'), /already open in another tab/);
    assert.notEqual(await second.evaluate(() => Module.started), true, 'the refused tab never starts the game');
  } finally {
    await context.close();
  }
});

test('a level driven by touch to its end, a finger on the gas while another steers, each lifting only its own; ' +
     'the house video playing on a level\'s page', async () => {
  const context = await launch(freshProfile(), kPhone);
  try {
    const page = await openMenu(context);
    await claimWelcomeCoins(page);
    await tap(page, 'Canvas/CarSelection/LevelsButton');
    await tap(page, 'Canvas/LevelSelection/Levels/Level1');
    await page.waitForFunction(() => JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], [''])).scene ===
                               'Zantorel', null, { timeout: kLimit });
    const gas = { ...(await drawnCentre(page, 'Canvas/Controls/Gas')), id: 1 };
    const right = { ...(await drawnCentre(page, 'Canvas/Controls/Right')), id: 2 };
    const held = (want) => page.waitForFunction((w) => JSON.stringify(JSON.parse(
      Module.ccall('pc_web_state', 'string', ['string'], [''])).held) === w, JSON.stringify(want), { timeout: kLimit });
    await touch(page, 'touchstart', [gas], [gas]);
    await held(['gas']);
    await touch(page, 'touchstart', [right], [gas, right]);
    await held(['gas', 'right']);
    await touch(page, 'touchend', [right], [gas]);
    await held(['gas']);
    const frames = (await state(page)).frames;
    await waitFrames(page, 30);
    assert.ok((await state(page)).frames > frames, 'the level runs on with the gas held');
    await page.screenshot({ path: path.join(root, 'build', 'web', 'level.png') });
    await touch(page, 'touchend', [gas], []);
    await held([]);

    const course = JSON.parse(fs.readFileSync(path.join(root, 'content', 'levels', 'level1.json'), 'utf8'));
    const pads = { gas, left: await drawnCentre(page, 'Canvas/Controls/Left'), right };
    const [outcome, trail] = await driveByTouch(page, roadLine(course), pads, kDrive).catch(async (e) => {
      await page.screenshot({ path: path.join(root, 'build', 'web', 'level-stuck.png') });
      throw e;
    });
    assert.match(outcome, /\/LevelCompletedPage$/, `the level is completed; the car was at ${JSON.stringify(trail)}`);
    await held([]);
    await drawnCentre(page, outcome + '/Next');
    await page.screenshot({ path: path.join(root, 'build', 'web', 'level-complete.png') });

    // The house video on level 2's pages (a level the remote defaults show it on): level 2, which asks for
    // a car a rewarded video lends, given up at once, its page plays the video, decoded by the browser.
    await tap(page, outcome + '/Menu');
    await tap(page, 'Canvas/CarSelection/LevelsButton');
    await tap(page, 'Canvas/LevelSelection/Levels/Level2');
    await tap(page, 'DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton');  // its car, for a video
    await tap(page, 'Canvas/Controls/GiveUpButton');
    const video = 'DontDestroyOnLoad/ZVK_VideoAd_kx';
    const played = () => page.evaluate((v) => JSON.parse(Module.ccall('pc_web_state', 'string', ['string'],
                                                                      [''])).videos[v], video);
    await page.waitForFunction((v) => {
      const s = JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], [''])).videos[v];
      return s.state === 'error' || (s.state === 'playing' && s.frame > 0);
    }, video, { timeout: kLimit });
    assert.equal((await played()).state, 'playing', `the video plays: ${JSON.stringify(await played())}`);
    const [x, y, width, height] = await drawnRect(page, 'Canvas/LevelFailed/LevelFailPage/ZVKVideoAd');
    const clip = { x: x + 2, y: y + 2, width: width - 4, height: height - 4 };
    const before = [(await played()).frame, await page.screenshot({ clip })];
    await waitFrames(page, 30);
    assert.ok((await played()).frame > before[0], 'the pictures move on with the frames');
    assert.notDeepEqual(await page.screenshot({ clip }), before[1], 'the slot shows another picture 30 frames on');
    await page.screenshot({ path: path.join(root, 'build', 'web', 'house-video.png') });
  } finally {
    await context.close();
  }
});
