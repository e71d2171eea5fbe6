// The browser build's figures (docs/benchmarks.md): the time from navigation to the menu
// drawn, from a purchase's tap (the welcome coins) to its commit copied into IndexedDB, and
// the frames a second while level 1 is driven by touch (drive.js), in Debian's headless
// Chromium with software GL, at a desktop's 1280 x 720 and a phone's 844 x 390.
//   node tests/web/measure.js [BASE_URL]     (a server from scripts/web_serve.py)
//   node tests/web/measure.js BASE_URL --bench-drive   (level 10 driven, unpaced, as `play --bench-drive`)
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { roadLine, driveByTouch } = require('./drive');

const base = process.argv[2] && !process.argv[2].startsWith('--') ? process.argv[2] : 'http://127.0.0.1:8080/';
const state = (page) => page.evaluate(() => JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], [''])));
const rects = (page) => page.evaluate(() => JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], [])));

async function centre(page, p) {
  await page.waitForFunction((q) => {
    const r = JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], []))[q];
    return r && r[2] > 0 && r[3] > 0;
  }, p, { timeout: 120000, polling: 'raf' });
  await page.waitForTimeout(1000);  // the button's entrance tween ends
  const [x, y, w, h] = (await rects(page))[p];
  return { x: x + w / 2, y: y + h / 2 };
}

async function tap(page, p) {
  const at = await centre(page, p);
  await page.touchscreen.tap(at.x, at.y);
}

async function run(viewport) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'policecar-measure-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, viewport, hasTouch: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'],
  });
  const page = context.pages()[0];
  await page.goto(base);
  await page.waitForFunction(() => {
    if (typeof Module === 'undefined' || !Module.started) return false;
    const s = JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], ['']));
    return s.scene === 'MainMenu' && 'Canvas/Title' in JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], []));
  }, null, { timeout: 120000, polling: 'raf' });
  const toMenu = await page.evaluate(() => performance.now());
  const claim = await centre(page, 'DontDestroyOnLoad/PopUpCanvas/WelcomeGiftPage/Page/PopUp/ClaimButton');
  const tapped = await page.evaluate(() => performance.now());
  await page.touchscreen.tap(claim.x, claim.y);
  await page.waitForFunction(() => {
    const s = JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], ['InGameCoins']));
    return Number(s.pref) === 500 && !s.unsaved;
  }, null, { timeout: 120000, polling: 'raf' });
  const writes = await page.evaluate(() => Module.ccall('pc_web_writes', 'number', [], []));
  await page.waitForFunction((n) => Module.savedWrites >= n, writes, { timeout: 120000, polling: 'raf' });
  const saved = (await page.evaluate(() => performance.now())) - tapped;
  await tap(page, 'Canvas/CarSelection/LevelsButton');
  await tap(page, 'Canvas/LevelSelection/Levels/Level1');
  const pads = {};
  for (const pad of ['Gas', 'Left', 'Right']) pads[pad.toLowerCase()] = await centre(page, 'Canvas/Controls/' + pad);
  const course = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'content', 'levels', 'level1.json')));
  const driven = driveByTouch(page, roadLine(course), pads, 120000).catch(() => {});
  const f0 = (await state(page)).frames, t0 = Date.now();
  await page.waitForTimeout(10000);
  const f1 = (await state(page)).frames, t1 = Date.now();
  await context.close();
  await driven;
  return { toMenu, saved, fps: ((f1 - f0) * 1000) / (t1 - t0) };
}

// The page's `play --bench 10 --bench-drive` (pre.js): the longest level driven by its autopilot, unpaced,
// as the desktop window's benchmark runs it. Answers the lines it prints.
async function benchDrive(viewport) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'policecar-measure-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, viewport,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'],
  });
  const page = context.pages()[0];
  const lines = [];
  const done = new Promise((resolve) => page.on('console', (m) => {
    lines.push(m.text());
    if (/^cpu: /.test(m.text())) resolve();
  }));
  await page.goto(base + '?bench-drive');
  await Promise.race([done, page.waitForTimeout(600000)]);
  await context.close();
  return lines.filter((l) => /^(bench|fps|frame time split|cpu)/.test(l));
}

(async () => {
  if (process.argv.includes('--bench-drive')) {
    console.log((await benchDrive({ width: 1280, height: 720 })).join('\n'));
    return;
  }
  for (const viewport of [{ width: 1280, height: 720 }, { width: 844, height: 390 }]) {
    const r = await run(viewport);
    console.log(`${viewport.width} x ${viewport.height}: menu drawn ${(r.toMenu / 1000).toFixed(2)} s after ` +
                `navigation; the welcome coins in IndexedDB ${r.saved.toFixed(0)} ms after the tap; ` +
                `level 1 driven by touch: ${r.fps.toFixed(1)} frames/s`);
  }
})();
