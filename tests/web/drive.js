// A player's fingers on a level of the browser build: the road's middle laid from the
// level's file, and a driver that steers along it by touch. Shared by the browser tests
// (game.test.js) and the figures (measure.js).
'use strict';

// The middle of a level's road on the ground, a point every 2 m or less, laid from its
// course file's pieces as docs/levels.md has them (heights play no part in steering).
function roadLine(course) {
  const { road } = course;
  let x = road.start[0], z = road.start[2], heading = (road.heading || 0) * Math.PI / 180;
  const line = [[x, z]];
  const run = (length, turn) => {
    const steps = Math.max(1, Math.ceil(length / 2));
    for (let i = 0; i < steps; ++i) {
      const h = heading + turn * (i + 0.5) / steps;
      x += Math.sin(h) * length / steps;
      z += Math.cos(h) * length / steps;
      line.push([x, z]);
    }
    heading += turn;
  };
  for (const piece of road.pieces) {
    if ('left' in piece || 'right' in piece) {
      const degrees = 'right' in piece ? piece.right : -piece.left;
      run(Math.abs(degrees) * Math.PI / 180 * piece.radius, degrees * Math.PI / 180);
    } else {
      run(piece.straight ?? piece.ramp ?? piece.gap, 0);
    }
  }
  return line;
}

// Drives the level by touch as a player would, each frame from what the game shows of the car:
// a finger holds the gas up to a speed, and another holds the left or the right arrow while the
// road a little ahead lies off to that side, lifting when the car points along it. Steering from the car's
// state, never from time, it drives the same at any frame rate. Answers the outcome page's path.
async function driveByTouch(page, line, pads, limit) {
  return page.evaluate(([road, at, give]) => new Promise((resolve, reject) => {
    const canvas = Module.canvas;
    const down = new Map();
    const finger = { gas: 1, left: 2, right: 3 };
    const make = (id) => new Touch({ identifier: finger[id], target: canvas, clientX: at[id].x, clientY: at[id].y,
                                     pageX: at[id].x, pageY: at[id].y, screenX: at[id].x, screenY: at[id].y,
                                     radiusX: 4, radiusY: 4, force: 1 });
    const send = (kind, id) => {
      const touches = [...down.keys()].map(make);
      canvas.dispatchEvent(new TouchEvent(kind, { bubbles: true, cancelable: true, touches, targetTouches: touches,
                                                  changedTouches: [make(id)] }));
    };
    const press = (id) => { if (!down.has(id)) { down.set(id, true); send('touchstart', id); } };
    const lift = (id) => { if (down.delete(id)) send('touchend', id); };
    const last = road.length - 1;
    let next = 0;
    const trail = [];  // where the car was every 120 frames, told when the level is not completed
    const guard = setTimeout(() => reject(new Error('no outcome page; the car was at ' + JSON.stringify(trail) +
      ' ' + Object.keys(JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], []))).join(' '))), give);
    const step = () => {
      const drawn = Object.keys(JSON.parse(Module.ccall('pc_web_drawn_rects', 'string', [], [])));
      const outcome = drawn.find((p) => /^Canvas\/(PreLevelFail|.*\/Level(Completed|Fail)Page)$/.test(p));
      if (outcome) {
        clearTimeout(guard);
        [...down.keys()].forEach(lift);
        resolve([outcome, trail]);
        return;
      }
      const state = JSON.parse(Module.ccall('pc_web_state', 'string', ['string'], ['']));
      const car = state.car;
      if (state.frames % 120 === 0) trail.push([state.frames, car && [car.x, car.z, car.speed].map(Math.round)]);
      if (trail.length > 100) trail.shift();
      if (car) {
        // Held up to a speed the road's bends take, as a player eases off on the straights.
        if (car.speed < 22) press('gas');
        else lift('gas');
        // The nearest point of the road, looked for on from the last one so the car keeps its way along.
        const d = (i) => Math.hypot(road[i][0] - car.x, road[i][1] - car.z);
        for (let i = next + 1; i <= last && i < next + 40; ++i) if (d(i) < d(next)) next = i;
        const aim = road[Math.min(last, next + Math.round(3 + 0.25 * Math.max(0, car.speed)))];
        let off = Math.atan2(aim[0] - car.x, aim[1] - car.z) - Math.atan2(car.fx, car.fz);
        off = Math.atan2(Math.sin(off), Math.cos(off));
        const want = off > 0.03 ? 'right' : off < -0.03 ? 'left' : '';
        for (const side of ['left', 'right']) if (side !== want) lift(side);
        if (want) press(want);
      }
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }), [line, pads, limit]);
}

module.exports = { roadLine, driveByTouch };
